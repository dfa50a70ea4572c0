// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the core writes survives an interrupted save: a kill or a full
// disk in the middle of writing leaves the old file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "imaging/bmp_codec.h"
#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "library/catalogue.h"
#include "library/color_index.h"
#include "model/curve_file.h"
#include "model/project_files.h"
#include "render/reports.h"
#include "temp_dir.h"

namespace zb {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One version of everything a project folder holds; `generation` makes the
// two versions differ in every file.
struct ProjectState {
  TzbProject07 project;
  TLibInfo index;
  std::vector<std::string> photos;
  TBitmap32 page;
  TCurvePoints curve{};

  ProjectState(const fs::path& folder, int generation) {
    project.Projectpath = folder.string();
    project.Projectname = "beach-" + std::to_string(generation);
    project.MosaicWidth = 64 + generation;
    project.MosaicHeight = 48;
    project.CellWidth = project.CellHeight = 16;
    project.ProjectStage = 1;
    TLayerPattern layer;
    layer.Enabled = 1;
    layer.HorzFactor = layer.VertFactor = 1;
    project.Pattern.LayerCount = 1;
    project.Pattern.LayerPatterns[0] = layer;
    TBitmap32 main(64, 48, Color32(10 * generation, 20, 30));
    project.BuildLayers(main, NoProgress());
    for (int i = 0; i < 3 + generation; ++i) photos.push_back("/photos/p" + std::to_string(i) + ".jpg");
    index.PhotoCount = std::int32_t(photos.size());
    index.Records.resize(photos.size());
    for (std::size_t i = 0; i < photos.size(); ++i) index.Records[i].UseCount = std::int32_t(i + generation);
    page = TBitmap32(40 + generation, 30, Color32(generation * 50, 100, 200));
    for (int i = 0; i < 5; ++i) curve[std::size_t(i)] = TCurvePoint{i * 50, 255 - i * 40 - generation};
  }

  void SaveAll(const fs::path& folder) const {
    SaveProjectFiles(project);
    SaveLayers(project);
    SaveIndex(index, folder);
    WritePhotoList(folder / "imglist.lst", photos);
    WriteRenderReports(project, index, photos, folder);
    SaveBitmap32(page, folder / "output.bmp", 5906);
    WriteCurveFile(folder / "default.ehc", curve);
    SaveJpeg(page, folder / "scaled.jpg", 80);
  }
};

const char* const kSavedFiles[] = {
    "project.ini",  "project.ZB8",   "project.LYS",   "LibInfo.cls",          "LibInfo_R.cls",
    "imglist.lst",  "PositionTable.txt", "FileUsageCounter.txt", "FinalDiff.txt", "stat.bmp",
    "TilePlan.txt", "output.bmp",    "default.ehc",   "scaled.jpg"};

class InterruptedSaves : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { InterruptWritesForTesting("", 0, {}); }
};

// A full disk at the start, in the middle and one byte before the end of
// each file: the save fails naming the file, and the folder holds exactly
// the old files, without temporary files.
TEST_P(InterruptedSaves, FullDiskLeavesTheOldFile) {
  const std::string name = GetParam();
  TempDir dir;
  const ProjectState before(dir.path(), 0), after(dir.path(), 1);
  before.SaveAll(dir.path());
  const std::vector<std::string> names = FolderNames(dir.path());
  const std::string old = ReadAll(dir / name);

  // The new version as written elsewhere, for its size and content.
  TempDir probe;
  ProjectState(probe.path(), 1).SaveAll(probe.path());
  // project.ini names its folder: its new version is as long as the old one.
  const std::uint64_t newSize = name == "project.ini" ? old.size() : fs::file_size(probe / name);
  ASSERT_GT(newSize, 1u);

  for (const std::uint64_t cut : {std::uint64_t(0), newSize / 2, newSize - 1}) {
    InterruptWritesForTesting(name, cut, [] {});
    try {
      after.SaveAll(dir.path());
      ADD_FAILURE() << name << " was saved despite the full disk at " << cut;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadAll(dir / name), old) << name << " cut at " << cut;
    EXPECT_EQ(FolderNames(dir.path()), names) << name << " cut at " << cut;
  }
  // Without an interruption the new version replaces the old one.
  InterruptWritesForTesting("", 0, {});
  after.SaveAll(dir.path());
  if (name == "project.ini")  // it names its own folder
    EXPECT_NE(ReadAll(dir / name), old);
  else
    EXPECT_EQ(ReadAll(dir / name), ReadAll(probe / name));
}

// A kill in the middle of writing: the process ends at once, and the file
// under its own name is still the old one.
TEST_P(InterruptedSaves, KillLeavesTheOldFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string name = GetParam();
  TempDir dir;
  const ProjectState before(dir.path(), 0), after(dir.path(), 1);
  before.SaveAll(dir.path());
  const std::string old = ReadAll(dir / name);
  TempDir probe;
  ProjectState(probe.path(), 1).SaveAll(probe.path());
  const std::uint64_t cut = fs::file_size(probe / name) / 2;
  EXPECT_EXIT(
      {
        InterruptWritesForTesting(name, cut, [] { ::_exit(9); });
        after.SaveAll(dir.path());
      },
      ::testing::ExitedWithCode(9), "");
  EXPECT_EQ(ReadAll(dir / name), old) << name;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, InterruptedSaves, ::testing::ValuesIn(kSavedFiles),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(SafeFileWriter, KeepsPermissionsAndNeverOverwritesWhenAskedNot) {
  TempDir dir;
  const fs::path file = dir.Write("a.txt", "old");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteFileBytes(file, "new");
  EXPECT_EQ(ReadAll(file), "new");
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  TSafeFileWriter copy(file);
  copy.Write("other");
  EXPECT_FALSE(copy.CommitIfAbsent());
  EXPECT_EQ(ReadAll(file), "new");
  TSafeFileWriter fresh(dir / "b.txt");
  fresh.Write("b");
  EXPECT_TRUE(fresh.CommitIfAbsent());
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"a.txt", "b.txt"}));

  // A file written for the first time gets the usual bits: 0666 less the
  // umask.
  for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(0)}) {
    const fs::path made = dir / ("new-" + std::to_string(mask));
    const mode_t old = ::umask(mask);
    WriteFileBytes(made, "n");
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << "umask " << mask;
    fs::remove(made);
  }

  EXPECT_THROW(WriteFileBytes(dir / "no such folder/c.txt", "c"), std::runtime_error);
  EXPECT_TRUE(FolderIsWritable(dir.path()));
  EXPECT_FALSE(FolderIsWritable(dir / "no such folder"));
}

// Pages are written row by row; the file is the same as the whole encoding.
TEST(SafeFileWriter, StreamedBitmapEqualsTheWholeEncoding) {
  TempDir dir;
  TBitmap32 page(700, 900);
  for (int y = 0; y < page.Height(); ++y)
    for (int x = 0; x < page.Width(); ++x) page.SetPixel(x, y, Color32(x % 256, y % 256, (x + y) % 256, 200));
  SaveBitmap32(page, dir / "page.bmp", 11811);
  const std::vector<std::uint8_t> whole = EncodeBmp32(page, 11811);
  EXPECT_EQ(ReadAll(dir / "page.bmp"), std::string(whole.begin(), whole.end()));
}

}  // namespace
}  // namespace zb
