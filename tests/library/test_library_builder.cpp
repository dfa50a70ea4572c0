// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "library/catalogue.h"
#include "library/library_builder.h"
#include "library/library_roots.h"
#include "temp_dir.h"

namespace zb {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

void WriteBmp(const fs::path& file) {
  fs::create_directories(file.parent_path());
  SaveBitmap32(TBitmap32(4, 3, Color32(10, 20, 30)), file);
}

void WriteJpeg(const fs::path& file) {
  fs::create_directories(file.parent_path());
  SaveJpeg(TBitmap32(16, 16, Color32(90, 80, 70)), file, 90);
}

// Sets (or unsets, with nullopt) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A folder of photos: two JPEGs and a BMP (one named .jpg), a text file, a
// JPEG named .png, and a sub-folder with one more JPEG and a link back up.
struct PhotoFolder {
  explicit PhotoFolder(const TempDir& dir) : Root(dir / "my photos") {
    WriteJpeg(Root / "a.jpg");
    WriteBmp(Root / "b.JPG");
    WriteJpeg(Root / "c.png");
    dir.Write("my photos/notes.txt", "not a picture");
    WriteJpeg(Root / "sub" / "d.jpeg");
    fs::create_directory_symlink("..", Root / "sub" / "up");
  }
  fs::path Root;
};

TEST(LibraryBuilder, BuildsALibraryTheCatalogueReadsBack) {
  TempDir dir;
  const PhotoFolder photos(dir);
  const fs::path program = dir / "program";
  fs::create_directories(program / "PhotoLibs" / "Shipped");
  const ScopedEnv xdg("XDG_DATA_HOME", (dir / "data").string());

  TLibraryBuildRequest request;
  request.Name = "Holidays 2026";
  request.Folders = {photos.Root};
  request.Recursive = true;
  const TLibraryBuildResult made =
      BuildPhotoLibrary(UserLibraryRoot(), {InitLibraryRoot(program)}, request);

  const fs::path folder = dir / "data" / "zorbel" / "PhotoLibs" / "Holidays 2026";
  EXPECT_EQ(made.Folder, folder);
  EXPECT_EQ(made.PhotoCount, 4);
  ASSERT_EQ(made.Skipped.size(), 1u);
  EXPECT_EQ(made.Skipped[0],
            "Skipped (not a picture of a type this program reads): " + (photos.Root / "notes.txt").string());
  // Only the finished library is left in the data folder.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir / "data" / "zorbel"))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"PhotoLibs"});

  // Listed after the shipped libraries, with every photo resolvable.
  EXPECT_EQ(ListAllLibraries(program, -1),
            (std::vector<std::string>{(program / "PhotoLibs" / "Shipped").string(), folder.string()}));
  EXPECT_TRUE(ListAllLibraries(program, kTileLibraryType).empty());
  const Tlibcfg config = ReadLibraryConfig(folder / "libcfg.cfg");
  EXPECT_EQ(config.colname, "Holidays 2026");
  EXPECT_EQ(config.coltype, kPhotoLibraryType);
  EXPECT_EQ(config.PhotoCount, 4);
  EXPECT_EQ(config.PathType, 0);
  const TPhotoGrid grid = LoadLibraryList(folder);
  EXPECT_EQ(grid.PhotoCount(), 4);
  EXPECT_EQ(grid.Cell(2, 2), "BMP");
  EXPECT_EQ(grid.Cell(1, 1), std::to_string(fs::file_size(photos.Root / "a.jpg")));
  EXPECT_EQ(CountSelection({folder.string()}, 0).Total, 4);
  // Sorted by name, the sub-folder where the listing meets it, the link up
  // not followed a second time.
  const std::vector<std::string> expected = {
      (photos.Root / "a.jpg").string(), (photos.Root / "b.JPG").string(),
      (photos.Root / "c.png").string(), (photos.Root / "sub" / "d.jpeg").string()};
  EXPECT_EQ(BuildCellImageList({folder.string()}, {}, {}), expected);

  // A tile library without sub-folders, replacing a smaller one.
  request.Name = "Tiles";
  request.Recursive = false;
  request.Tile = true;
  BuildPhotoLibrary(UserLibraryRoot(), {}, request);
  request.Folders = {photos.Root / "sub"};
  EXPECT_THROW(BuildPhotoLibrary(UserLibraryRoot(), {}, request), LibraryBuildError);
  request.Replace = true;
  EXPECT_EQ(BuildPhotoLibrary(UserLibraryRoot(), {}, request).PhotoCount, 1);
  EXPECT_EQ(ListAllLibraries(program, kTileLibraryType),
            std::vector<std::string>{(dir / "data" / "zorbel" / "PhotoLibs" / "Tiles").string()});
  EXPECT_EQ(ReadLibraryConfig(dir / "data" / "zorbel" / "PhotoLibs" / "Tiles" / "libcfg.cfg").PhotoCount,
            1);
}

TEST(LibraryBuilder, UserFolderFollowsTheDesktopRules) {
  struct Case {
    std::optional<std::string> XdgDataHome, Home;
    std::string Expected;
  };
  const std::vector<Case> cases = {
      {"/x/data", "/home/u", "/x/data/zorbel/PhotoLibs"},
      {std::nullopt, "/home/u", "/home/u/.local/share/zorbel/PhotoLibs"},
      {"", "/home/u", "/home/u/.local/share/zorbel/PhotoLibs"},
      {"relative/data", "/home/u", "/home/u/.local/share/zorbel/PhotoLibs"},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    const ScopedEnv xdg("XDG_DATA_HOME", c.XdgDataHome);
    const ScopedEnv home("HOME", c.Home);
    EXPECT_EQ(UserLibraryRoot().string(), c.Expected);
  }
  // Without a user folder only the program's libraries are looked at.
  const ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  const ScopedEnv home("HOME", std::nullopt);
  EXPECT_EQ(LibraryRoots("/opt/z").size(), 1u);
}

TEST(LibraryBuilder, RefusesAndLeavesNothingHalfWritten) {
  TempDir dir;
  const PhotoFolder photos(dir);
  const fs::path root = dir / "data" / "PhotoLibs";
  const fs::path shipped = dir / "program" / "PhotoLibs";
  fs::create_directories(shipped / "Demo Colours");
  fs::create_directories(dir / "empty" / "sub");
  dir.Write("empty/readme.txt", "no pictures here");
  TLibraryBuildRequest mine;
  mine.Name = "Mine";
  mine.Folders = {photos.Root};
  BuildPhotoLibrary(root, {shipped}, mine);
  const std::string before = ReadFileList(root / "Mine" / "filelist.lst").Cell(0, 1);

  struct Case {
    std::string Name;
    std::vector<fs::path> Folders;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {"a/b", {photos.Root}, "A library name cannot hold a slash: a/b"},
      {"", {photos.Root}, "The library needs a name."},
      {"..", {photos.Root}, "A library cannot be named \"..\"."},
      {"two\nlines", {photos.Root}, "A library name cannot hold a line break, a tab or a zero byte."},
      {"Holidays ", {photos.Root}, "A library name cannot begin or end with a blank."},
      {" Holidays", {photos.Root}, "A library name cannot begin or end with a blank."},
      {std::string(201, 'n'), {photos.Root}, "The library name is too long."},
      {"Demo Colours", {photos.Root},
       "A photo library named \"Demo Colours\" ships with the program; choose another name."},
      {"Mine", {dir / "empty"},
       "A photo library named \"Mine\" already exists in " + root.string() + "."},
      {"Nothing", {dir / "empty"}, "No pictures found in the chosen folders."},
      {"Nowhere", {dir / "missing"}, "No such folder: " + (dir / "missing").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TLibraryBuildRequest request;
    request.Name = c.Name;
    request.Folders = c.Folders;
    request.Recursive = true;
    try {
      BuildPhotoLibrary(root, {shipped}, request);
      ADD_FAILURE() << "not refused";
    } catch (const LibraryBuildError& e) {
      EXPECT_EQ(e.what(), c.Message);
    }
  }
  std::vector<std::string> libraries;
  for (const auto& e : fs::directory_iterator(root)) libraries.push_back(e.path().filename());
  EXPECT_EQ(libraries, std::vector<std::string>{"Mine"});
  EXPECT_EQ(ReadFileList(root / "Mine" / "filelist.lst").Cell(0, 1), before);
  EXPECT_FALSE(fs::exists(dir / "data" / ".PhotoLibs.partial"));

  // A data folder that cannot be written: refused, nothing made.
  if (::geteuid() != 0) {
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    TLibraryBuildRequest request = mine;
    EXPECT_THROW(BuildPhotoLibrary(dir / "locked" / "PhotoLibs", {}, request), LibraryBuildError);
    EXPECT_FALSE(fs::exists(dir / "locked" / "PhotoLibs"));
    fs::permissions(dir / "locked", fs::perms::owner_all);
  }
}

// A name of exactly the byte limit, counted in bytes, not in letters, names a
// library; the byte beyond it does not.
TEST(LibraryBuilder, NamesUpToTheByteLimitAreTaken) {
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += "\xc3\xa9";  // 100 letters, 200 bytes
  const std::vector<std::pair<std::string, bool>> cases = {
      {std::string(200, 'n'), true},
      {accented, true},
      {std::string(201, 'n'), false},
      {accented + "n", false},
      {"My  Holidays", true},
  };
  for (const auto& [name, taken] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LibraryNameProblem(name).empty(), taken);
  }
  TempDir dir;
  const PhotoFolder photos(dir);
  TLibraryBuildRequest request;
  request.Name = std::string(200, 'n');
  request.Folders = {photos.Root};
  const fs::path root = dir / "data" / "PhotoLibs";
  EXPECT_TRUE(fs::is_regular_file(BuildPhotoLibrary(root, {}, request).Folder / "filelist.lst"));
}

// A replace killed midway, where the old library had been moved aside and
// the new one was not yet in place: the next build puts the old one back
// (or drops it when its name is taken again) and clears the staging folder.
// The build of a program still running is left alone.
TEST(LibraryBuilder, ReplaceKilledMidwayIsPutRightByTheNextBuild) {
  TempDir dir;
  const PhotoFolder photos(dir);
  const fs::path root = dir / "data" / "PhotoLibs";
  TLibraryBuildRequest mine;
  mine.Name = "Mine";
  mine.Folders = {photos.Root};
  BuildPhotoLibrary(root, {}, mine);
  const std::string list = ReadFileList(root / "Mine" / "filelist.lst").Cell(0, 1);

  // Killed between the two renames: "Mine" aside, its replacement staged.
  const fs::path staging = dir / "data" / ".PhotoLibs.partial";
  const fs::path dead = staging / "2147483646-7";  // no such process
  fs::create_directories(dead / "new");
  fs::rename(root / "Mine", dead / "old-Mine");
  const fs::path running = staging / (std::to_string(::getpid()) + "-1");
  fs::create_directories(running / "new");
  ASSERT_FALSE(fs::exists(root / "Mine"));

  EXPECT_EQ(RecoverInterruptedLibraryBuilds(root), std::vector<std::string>{"Mine"});
  EXPECT_EQ(ReadFileList(root / "Mine" / "filelist.lst").Cell(0, 1), list);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(running));
  fs::remove_all(staging);

  // Replacing swaps in one step and leaves no staging folder.
  mine.Replace = true;
  mine.Folders = {photos.Root / "sub"};
  BuildPhotoLibrary(root, {}, mine);
  EXPECT_EQ(ReadLibraryConfig(root / "Mine" / "libcfg.cfg").PhotoCount, 1);
  EXPECT_FALSE(fs::exists(staging));
}

// Two builds of one new name: exactly one wins, and the other says the
// library exists. Here the other build makes the library while this one
// reads the photos, between the check of the name and the commit; then two
// processes build at once, again and again.
TEST(LibraryBuilder, OfTwoBuildsOfOneNewNameExactlyOneWins) {
  TempDir dir;
  const PhotoFolder photos(dir);
  const fs::path root = dir / "data" / "PhotoLibs";
  TLibraryBuildRequest mine;
  mine.Name = "Mine";
  mine.Folders = {photos.Root};
  mine.Recursive = true;

  struct TOtherBuild : TProgress {
    fs::path root, folder;
    bool done = false;
    void Step(std::int64_t) override {
      if (done) return;
      done = true;
      TLibraryBuildRequest other;
      other.Name = "Mine";
      other.Folders = {folder};
      BuildPhotoLibrary(root, {}, other);
    }
  } other;
  other.root = root;
  other.folder = photos.Root / "sub";
  try {
    BuildPhotoLibrary(root, {}, mine, other);
    ADD_FAILURE() << "the library made meanwhile was replaced";
  } catch (const LibraryBuildError& e) {
    EXPECT_EQ(std::string(e.what()), "A photo library named \"Mine\" already exists in " + root.string() + ".");
  }
  EXPECT_TRUE(other.done);
  EXPECT_EQ(ReadLibraryConfig(root / "Mine" / "libcfg.cfg").PhotoCount, 1);
  EXPECT_FALSE(fs::exists(dir / "data" / ".PhotoLibs.partial"));

  for (int round = 0; round < 8; ++round) {
    mine.Name = "Race " + std::to_string(round);
    pid_t children[2];
    for (pid_t& child : children) {
      child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        try {
          BuildPhotoLibrary(root, {}, mine);
          ::_exit(0);
        } catch (const LibraryBuildError& e) {
          ::_exit(std::string(e.what()).find("already exists") != std::string::npos ? 1 : 2);
        } catch (...) {
          ::_exit(3);
        }
      }
    }
    int won = 0, told = 0;
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      won += WEXITSTATUS(status) == 0;
      told += WEXITSTATUS(status) == 1;
    }
    EXPECT_EQ(won, 1) << mine.Name;
    EXPECT_EQ(told, 1) << mine.Name;
    EXPECT_EQ(ReadLibraryConfig(root / mine.Name / "libcfg.cfg").PhotoCount, 4);
  }
  EXPECT_FALSE(fs::exists(dir / "data" / ".PhotoLibs.partial"));
}

TEST(LibraryBuilder, SkipsNamesThatBreakALineAndPhotosThatAreGone) {
  TempDir dir;
  WriteJpeg(dir / "in" / "good.jpg");
  WriteJpeg(dir / "in" / "two\nlines.jpg");
  fs::create_symlink(dir / "in" / "vanished.jpg", dir / "in" / "z_dangling.jpg");
  TLibraryBuildRequest request;
  request.Folders = {dir / "in"};
  std::vector<std::string> skipped;
  const std::vector<TFileListEntry> found = CollectLibraryPhotos(request, skipped);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Entry, (dir / "in" / "good.jpg").string());
  EXPECT_EQ(skipped, (std::vector<std::string>{
                         "Skipped (line break in the name): " + (dir / "in" / "two\nlines.jpg").string(),
                         "Skipped (gone while the library was made): " +
                             (dir / "in" / "z_dangling.jpg").string()}));
}

}  // namespace
}  // namespace zb
