// The built zorbel-cli program, run as a user runs it: create a project
// from a few generated photos, render it, reopen it; and the one-line
// refusals with their exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "temp_dir.h"

namespace zb {
namespace {

namespace fs = std::filesystem;
using zb::testing::TempDir;

struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TRun RunCli(const TempDir& dir, const std::vector<std::string>& args) {
  std::string command = Quoted(ZB_CLI_PROGRAM);
  for (const std::string& a : args) {
    command += ' ';
    command += Quoted(a);
  }
  const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string()) + " </dev/null";
  const int status = std::system(command.c_str());
  TRun run;
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadText(out);
  run.Err = ReadText(err);
  return run;
}

TBitmap32 Photo(int w, int h, int i) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, Color32((i * 37 + x * 3) & 255, (i * 91 + y * 4) & 255, (i * 53) & 255));
  return b;
}

TEST(CliProgram, CreatesRendersAndReopensAProject) {
  TempDir dir;
  fs::create_directories(dir / "photos");
  fs::create_directories(dir / "projects");
  for (int i = 0; i < 12; ++i) {
    const TBitmap32 photo = Photo(64, 48, i);
    std::string name(1, 'p');
    name += std::to_string(i);
    const fs::path file = dir / "photos" / name;
    if (i % 3 == 0)
      SaveBitmap32(photo, fs::path(file).replace_extension(".bmp"));
    else
      SaveJpeg(photo, fs::path(file).replace_extension(".jpg"), 90);
  }
  const fs::path mainImage = dir / "main.jpg";
  SaveJpeg(Photo(160, 120, 99), mainImage, 90);

  // A4 at 72 PPI: 792 x 594 pixels in 16 x 16 cells of 48 x 36.
  const TRun create =
      RunCli(dir, {"create", "--projects", (dir / "projects").string(), "--photos",
                   (dir / "photos").string(), "--paper", "A4", "--ppi", "72", mainImage.string()});
  ASSERT_EQ(create.Exit, 0) << create.Err;
  ASSERT_FALSE(create.Out.empty());
  const fs::path projectFile = create.Out.substr(0, create.Out.find('\n'));
  EXPECT_EQ(projectFile.filename(), "project.ZB8");
  EXPECT_EQ(projectFile.parent_path().parent_path(), dir / "projects");
  ASSERT_TRUE(fs::is_regular_file(projectFile));
  EXPECT_TRUE(fs::is_regular_file(projectFile.parent_path() / "mainimage.jpg"));

  const TRun render = RunCli(dir, {"render", projectFile.string(), "--seed", "1"});
  ASSERT_EQ(render.Exit, 0) << render.Err << render.Out;
  EXPECT_NE(render.Out.find("\nAll Job Done\n"), std::string::npos) << render.Out;
  EXPECT_NE(render.Out.find("     Pattern cells count: 256\n"), std::string::npos);
  EXPECT_NE(render.Err.find("100%"), std::string::npos);
  const fs::path output = projectFile.parent_path() / "output.bmp";
  ASSERT_TRUE(fs::is_regular_file(output));
  TBitmap32 mosaic;
  LoadImageFile32(mosaic, output);
  EXPECT_EQ(mosaic.Width(), 792);
  EXPECT_EQ(mosaic.Height(), 594);

  // The drawn project is loaded, not rendered again; the folder will do.
  const auto written = fs::last_write_time(output);
  const TRun reopen = RunCli(dir, {"render", projectFile.parent_path().string()});
  ASSERT_EQ(reopen.Exit, 0) << reopen.Err;
  EXPECT_NE(reopen.Out.find("Project Loaded\nAll Job Done\n"), std::string::npos) << reopen.Out;
  EXPECT_EQ(fs::last_write_time(output), written);
}

std::string JpegName(int i) {
  std::string name(1, 'p');
  name += std::to_string(i);
  name += ".jpg";
  return name;
}

TEST(CliProgram, MakesAPhotoLibraryAndRendersFromIt) {
  TempDir dir;
  const std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  fs::create_directories(dir / "photos" / "more");
  fs::create_directories(dir / "projects");
  for (int i = 0; i < 6; ++i)
    SaveJpeg(Photo(64, 48, i), dir / "photos" / JpegName(i), 90);
  SaveBitmap32(Photo(64, 48, 7), dir / "photos" / "more" / "q.bmp");
  std::ofstream(dir / "photos" / "list.txt") << "not a picture";
  const fs::path mainImage = dir / "main.jpg";
  SaveJpeg(Photo(160, 120, 99), mainImage, 90);

  const TRun made = RunCli(dir, {"library", "My Photos", (dir / "photos").string(), "--recursive"});
  ASSERT_EQ(made.Exit, 0) << made.Err;
  const fs::path library = dir / "data" / "zorbel" / "PhotoLibs" / "My Photos";
  EXPECT_EQ(made.Out, library.string() + "\n");
  EXPECT_EQ(made.Err, "Skipped (not a BMP or JPEG picture): " + (dir / "photos" / "list.txt").string() +
                          "\n7 photos, 1 file skipped\n");

  const TRun again = RunCli(dir, {"library", "My Photos", (dir / "photos" / "more").string()});
  EXPECT_EQ(again.Exit, 1);
  EXPECT_NE(again.Err.find("already exists"), std::string::npos) << again.Err;
  const TRun slash = RunCli(dir, {"library", "a/b", (dir / "photos").string()});
  EXPECT_EQ(slash.Exit, 2);
  EXPECT_EQ(slash.Err, "zorbel-cli: A library name cannot hold a slash: a/b\n");

  const TRun create = RunCli(dir, {"create", "--projects", (dir / "projects").string(), "--library",
                                   "My Photos", "--paper", "A4", "--ppi", "72", "--render", "--seed",
                                   "1", mainImage.string()});
  ASSERT_EQ(create.Exit, 0) << create.Err;
  const fs::path projectFile = create.Out.substr(0, create.Out.find('\n'));
  EXPECT_NE(create.Out.find("\nAll Job Done\n"), std::string::npos) << create.Out;
  // Sorted by name: the sub-folder "more" comes before "p0.jpg".
  std::vector<fs::path> expected = {dir / "photos" / "more" / "q.bmp"};
  for (int i = 0; i < 6; ++i) expected.push_back(dir / "photos" / JpegName(i));
  std::string list;
  for (const fs::path& p : expected) list.append(p.string()).append("\r\n");
  EXPECT_EQ(ReadText(projectFile.parent_path() / "imglist.lst"), list);
  EXPECT_TRUE(fs::is_regular_file(projectFile.parent_path() / "output.bmp"));

  if (oldData.empty())
    ::unsetenv("XDG_DATA_HOME");
  else
    ::setenv("XDG_DATA_HOME", oldData.c_str(), 1);
}

TEST(CliProgram, RefusesWithOneLineAndAnExitStatus) {
  TempDir dir;
  const fs::path mainImage = dir / "main.jpg";
  SaveJpeg(Photo(40, 30, 1), mainImage, 90);
  struct Case {
    std::vector<std::string> Args;
    int Exit;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {{"bogus"}, 2, "zorbel-cli: unknown command 'bogus' (try --help)\n"},
      {{"create", "--border", "30", mainImage.string()}, 2,
       "zorbel-cli: --border: expected a whole number from 0 to 20, got '30'\n"},
      {{"create", "--projects", dir.path().string(), mainImage.string()}, 1,
       "zorbel-cli: You have not load any images for cells\n"},
      {{"render", (dir / "nothing").string()}, 1,
       "zorbel-cli: No project at " + (dir / "nothing").string() + "\n"},
      {{"demo", (mainImage / "out").string()}, 1,
       "zorbel-cli: Cannot create folder " + (mainImage / "out").string() + ": Not a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    const TRun run = RunCli(dir, c.Args);
    EXPECT_EQ(run.Exit, c.Exit);
    EXPECT_EQ(run.Err, c.Message);
    EXPECT_TRUE(run.Out.empty()) << run.Out;
  }

  const TRun bare = RunCli(dir, {});
  EXPECT_EQ(bare.Exit, 2);
  EXPECT_NE(bare.Err.find("Usage:"), std::string::npos);
  const TRun help = RunCli(dir, {"--help"});
  EXPECT_EQ(help.Exit, 0);
  EXPECT_NE(help.Out.find("zorbel-cli create [options] MAIN_IMAGE"), std::string::npos);
}

}  // namespace
}  // namespace zb
