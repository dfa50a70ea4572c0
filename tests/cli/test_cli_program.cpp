// SPDX-License-Identifier: GPL-3.0-or-later
// The built zorbel-cli program, run as a user runs it: create a project
// from a few generated photos, render it, reopen it; and the one-line
// refusals with their exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "temp_dir.h"
#include "zb_version.h"

namespace zb {
namespace {

namespace fs = std::filesystem;
using zb::testing::TempDir;

using zb::testing::RunCli;
using zb::testing::TRun;
using zb::testing::ReadText;

// Drives the program through RunCli and checks what each run leaves: exit status, standard output,
// standard error and files on disk. Each test works in its own TempDir and fills it with pictures
// that Photo computes. Runs build on one another: the first line printed by "create" is the path
// of the project file, which the test cuts out and uses for later runs or to find the files beside
// it. The first two tests also point an XDG variable into the temporary folder and put the old
// value back at their end.
TBitmap32 Photo(int w, int h, int i) {
  TBitmap32 b(w, h);
  // The number i shifts all three channels, so photos differ in colour, and the mask wraps sums
  // into a byte. For i = 3 the pixel (10, 5) gets red 111 + 30 = 141, green 273 + 20 = 293,
  // wrapped to 37, and blue 159.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, Color32((i * 37 + x * 3) & 255, (i * 91 + y * 4) & 255, (i * 53) & 255));
  return b;
}

TEST(CliProgram, CreatesRendersAndReopensAProject) {
  TempDir dir;
  fs::create_directories(dir / "photos");
  fs::create_directories(dir / "projects");
  // Numbers 0, 3, 6 and 9 become BMP files and the other eight JPEG files, so both readers are
  // used in one project.
  for (int i = 0; i < 12; ++i) {
    const TBitmap32 photo = Photo(64, 48, i);
    std::string name(1, 'p');
    name += std::to_string(i);
    // The path has no extension yet; replace_extension then appends one to a copy, giving "p0.bmp"
    // or "p1.jpg".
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
  // Everything below needs the project path from this run, so a failure ends the test here.
  ASSERT_EQ(create.Exit, 0) << create.Err;
  ASSERT_FALSE(create.Out.empty());
  const fs::path projectFile = create.Out.substr(0, create.Out.find('\n'));
  EXPECT_EQ(projectFile.filename(), "project.ZB8");
  // Going up twice shows that the project has a folder of its own directly inside the projects
  // folder.
  EXPECT_EQ(projectFile.parent_path().parent_path(), dir / "projects");
  ASSERT_TRUE(fs::is_regular_file(projectFile));
  EXPECT_TRUE(fs::is_regular_file(projectFile.parent_path() / "mainimage.jpg"));

  // The signature cache of this test lives in its folder; --no-cache
  // leaves it alone.
  const char* cacheHome = std::getenv("XDG_CACHE_HOME");
  // The value is copied because a later setenv may invalidate the text getenv pointed to. The
  // pointer itself serves at the end just to tell "was set" from "was not set".
  const std::string savedCacheHome = cacheHome ? cacheHome : "";
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  const fs::path cacheFile = dir / "cache/zorbel/signatures.sqlite";
  const TRun render = RunCli(dir, {"render", projectFile.string(), "--seed", "1", "--no-cache"});
  ASSERT_EQ(render.Exit, 0) << render.Err << render.Out;
  // This must be checked before the second project below, which runs without --no-cache and does
  // create this file. That later check also proves that the path looked at here is the right one.
  EXPECT_FALSE(fs::exists(cacheFile));
  EXPECT_NE(render.Out.find("\nAll Job Done\n"), std::string::npos) << render.Out;
  // 792 / 48 and 594 / 36 are both 16.5, so 16 whole cells fit each way: 16 * 16 = 256.
  EXPECT_NE(render.Out.find("     Pattern cells count: 256\n"), std::string::npos);
  // The last line tells how the job ended; standard error is no terminal
  // here, so it holds no progress.
  EXPECT_EQ(render.Out.substr(render.Out.size() - 15), "Mosaic Created\n") << render.Out;
  EXPECT_EQ(render.Err, "");
  const fs::path output = projectFile.parent_path() / "output.bmp";
  ASSERT_TRUE(fs::is_regular_file(output));
  TBitmap32 mosaic;
  // Reading the picture back proves that the output is a whole image of the mosaic's size and not
  // just a file with the right name.
  LoadImageFile32(mosaic, output);
  EXPECT_EQ(mosaic.Width(), 792);
  EXPECT_EQ(mosaic.Height(), 594);

  // The drawn project is loaded, not rendered again; the folder will do.
  const auto written = fs::last_write_time(output);
  // The write time was taken before this run, so an equal time afterwards shows that the output
  // file was not written again.
  const TRun reopen = RunCli(dir, {"render", projectFile.parent_path().string()});
  ASSERT_EQ(reopen.Exit, 0) << reopen.Err;
  EXPECT_NE(reopen.Out.find("Project Loaded\nAll Job Done\n"), std::string::npos) << reopen.Out;
  EXPECT_EQ(fs::last_write_time(output), written);

  // A second project from the same photos fills the cache.
  const TRun second =
      RunCli(dir, {"create", "--projects", (dir / "projects").string(), "--photos",
                   (dir / "photos").string(), "--paper", "A4", "--ppi", "72", "--render",
                   "--progress", mainImage.string()});
  EXPECT_EQ(second.Exit, 0) << second.Err;
  // Asked for, the progress is a plain line at every tenth of each stage.
  EXPECT_EQ(second.Err.find('\r'), std::string::npos);
  // The leading newline in each text ties it to the start of a line. The photo stage counts the 12
  // files, the other three the 256 cells, and each must reach its full count.
  for (const char* line : {"\nIndexing photos: 6 / 12  ", "\nIndexing photos: 12 / 12  done in ",
                           "\nLaying out cells: 256 / 256  done in ",
                           "\nMatching cells: 256 / 256  done in ", "\nDrawing cells: 256 / 256  done in "})
    EXPECT_NE(second.Err.find(line), std::string::npos) << line << "\n" << second.Err;
  // Progress belongs to standard error; standard output stays free of it even when --progress is
  // given.
  EXPECT_EQ(second.Out.find("Indexing photos"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(cacheFile));
  // A variable that was not set before is removed again, since an empty value is not the same as
  // none for later tests in this process.
  if (cacheHome)
    setenv("XDG_CACHE_HOME", savedCacheHome.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}

// The names sort in number order for one digit, which the expected photo list relies on: "p10.jpg"
// would come before "p2.jpg". The tests use the same function to write, expect and remove a photo.
std::string JpegName(int i) {
  std::string name(1, 'p');
  name += std::to_string(i);
  name += ".jpg";
  return name;
}

TEST(CliProgram, MakesAPhotoLibraryAndRendersFromIt) {
  TempDir dir;
  // Copied before the variable is changed; an empty copy stands for "not set" when it is restored
  // at the end.
  const std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  fs::create_directories(dir / "photos" / "more");
  fs::create_directories(dir / "projects");
  for (int i = 0; i < 6; ++i)
    SaveJpeg(Photo(64, 48, i), dir / "photos" / JpegName(i), 90);
  // This picture lies one folder deeper, so it is counted just because of --recursive: 6 + 1 = 7
  // photos.
  SaveBitmap32(Photo(64, 48, 7), dir / "photos" / "more" / "q.bmp");
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // program runs.
  std::ofstream(dir / "photos" / "list.txt") << "not a picture";
  const fs::path mainImage = dir / "main.jpg";
  SaveJpeg(Photo(160, 120, 99), mainImage, 90);

  const TRun made = RunCli(dir, {"library", "My Photos", (dir / "photos").string(), "--recursive"});
  ASSERT_EQ(made.Exit, 0) << made.Err;
  const fs::path library = dir / "data" / "zorbel" / "PhotoLibs" / "My Photos";
  // Standard output holds the library's path and nothing else, while the skipped file and the
  // totals go to standard error.
  EXPECT_EQ(made.Out, library.string() + "\n");
  EXPECT_EQ(made.Err, "Skipped (not a picture of a type this program reads): " + (dir / "photos" / "list.txt").string() +
                          "\n7 photos, 1 file skipped\n");
  // Listed after the program's libraries, with its photo count and folder.
  const TRun listed = RunCli(dir, {"libraries"});
  EXPECT_EQ(listed.Exit, 0) << listed.Err;
  EXPECT_EQ(listed.Out.substr(0, listed.Out.find('\n')).substr(0, 5), "NAME ");
  // The output ends with a newline at size - 1, so the search starts one character earlier and
  // finds the end of the row before. Adding 1 gives the start of the last row.
  const std::string lastRow = listed.Out.substr(listed.Out.rfind('\n', listed.Out.size() - 2) + 1);
  // The space after the name makes sure that the name ends there and is not the start of a longer
  // one.
  EXPECT_EQ(lastRow.substr(0, 10), "My Photos ");
  EXPECT_NE(lastRow.find(" 7  photo  " + library.string() + "\n"), std::string::npos) << listed.Out;
  EXPECT_NE(listed.Out.find("Demo Tiles"), std::string::npos);

  // The name is taken by the library made above, which is a failure with status 1. A name that is
  // wrong in itself, like the one with a slash below, is a usage error with status 2.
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
  // Every path ends with a carriage return and a newline, the last one too, and the comparison
  // below is exact.
  for (const fs::path& p : expected) list.append(p.string()).append("\r\n");
  EXPECT_EQ(ReadText(projectFile.parent_path() / "imglist.lst"), list);
  EXPECT_TRUE(fs::is_regular_file(projectFile.parent_path() / "output.bmp"));

  if (oldData.empty())
    ::unsetenv("XDG_DATA_HOME");
  else
    ::setenv("XDG_DATA_HOME", oldData.c_str(), 1);
}

// Photos gone since the project was made are skipped and counted in the last
// line; a render that could draw none of them fails.
TEST(CliProgram, CountsSkippedPhotosAndFailsWithoutAny) {
  TempDir dir;
  fs::create_directories(dir / "photos");
  fs::create_directories(dir / "projects");
  for (int i = 0; i < 5; ++i) SaveJpeg(Photo(64, 48, i), dir / "photos" / JpegName(i), 90);
  const fs::path mainImage = dir / "main.jpg";
  SaveJpeg(Photo(160, 120, 99), mainImage, 90);
  // The lambda returns a string, so it has to use EXPECT: a failing ASSERT does a plain return,
  // which does not compile here.
  const auto create = [&] {
    const TRun made = RunCli(dir, {"create", "--projects", (dir / "projects").string(), "--photos",
                                   (dir / "photos").string(), "--paper", "A4", "--ppi", "72",
                                   mainImage.string()});
    EXPECT_EQ(made.Exit, 0) << made.Err;
    return made.Out.substr(0, made.Out.find('\n'));
  };
  // Both projects are made while all five photos exist, so each lists all five. Two are needed
  // because a project that has been drawn is loaded and not rendered again.
  const std::string some = create();
  const std::string none = create();
  fs::remove(dir / "photos" / JpegName(1));
  fs::remove(dir / "photos" / JpegName(3));

  const TRun skipped = RunCli(dir, {"render", some, "--no-cache"});
  EXPECT_EQ(skipped.Exit, 0) << skipped.Err;
  // The last line is cut out as in the library test, from the newline before the final one. Photos
  // 1 and 3 are gone, hence 2 of 5.
  EXPECT_EQ(skipped.Out.substr(skipped.Out.rfind('\n', skipped.Out.size() - 2) + 1),
            "Mosaic Created; 2 of 5 photos skipped (missing or damaged, see the \"Skipped photo\" "
            "lines)\n")
      << skipped.Out;

  // With these three gone as well, none of the five photos listed in the second project is left.
  for (int i : {0, 2, 4}) fs::remove(dir / "photos" / JpegName(i));
  const TRun failed = RunCli(dir, {"render", none, "--no-cache"});
  EXPECT_EQ(failed.Exit, 1) << failed.Out;
  EXPECT_EQ(failed.Out.find("Mosaic Created"), std::string::npos) << failed.Out;
  EXPECT_NE(failed.Err.find("zorbel-cli: "), std::string::npos);
  EXPECT_NE(failed.Err.find("missing or damaged"), std::string::npos) << failed.Err;
  // One newline in all means the whole refusal is one line, with no "Skipped photo" lines beside
  // it on standard error.
  EXPECT_EQ(std::count(failed.Err.begin(), failed.Err.end(), '\n'), 1) << failed.Err;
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
  // Status 2 marks a command line that is wrong in itself, such as a border of 30 where 20 is the
  // limit. Status 1 marks a request that is well formed but cannot be carried out. The "demo" case
  // asks for a folder below main.jpg, a regular file, so the system answers "Not a directory".
  const std::vector<Case> cases = {
      {{"bogus"}, 2, "zorbel-cli: unknown command 'bogus' (try --help)\n"},
      {{"create", "--border", "30", mainImage.string()}, 2,
       "zorbel-cli: --border: expected a whole number from 0 to 20, got '30'\n"},
      {{"create", "--projects", dir.path().string(), mainImage.string()}, 1,
       "zorbel-cli: You have not load any images for cells\n"},
      {{"render", (dir / "nothing").string()}, 1,
       "zorbel-cli: No project at " + (dir / "nothing").string() +
           ": give a project folder or its project.ZB8\n"},
      {{"demo", (mainImage / "out").string()}, 1,
       "zorbel-cli: Cannot create folder " + (mainImage / "out").string() +
           ": Not a directory (choose a folder you can write to)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    const TRun run = RunCli(dir, c.Args);
    EXPECT_EQ(run.Exit, c.Exit);
    // The whole text is compared, so an extra line or a usage text after the message would fail
    // the case.
    EXPECT_EQ(run.Err, c.Message);
    EXPECT_TRUE(run.Out.empty()) << run.Out;
  }

  // A file that is no project is told once, as such.
  const TRun notProject = RunCli(dir, {"render", mainImage.string()});
  EXPECT_EQ(notProject.Exit, 1);
  EXPECT_EQ(notProject.Err, "zorbel-cli: " + mainImage.string() +
                                " is not a project: give a project folder or its project.ZB8\n");
  EXPECT_EQ(notProject.Out, "");
  // A folder that cannot be made is told with the reason.
  const TRun proc = RunCli(dir, {"create", "--projects", "/proc", "--photos", mainImage.string(),
                                 mainImage.string()});
  EXPECT_EQ(proc.Exit, 1);
  // Searching backwards from position 0 can match just at the start, so this is a prefix test. The
  // rest of the folder's name is left open. Linux does not let even root make folders in /proc, so
  // the refusal does not depend on who runs the test.
  EXPECT_EQ(proc.Err.rfind("zorbel-cli: Cannot create folder /proc/main-", 0), 0u) << proc.Err;
  EXPECT_NE(proc.Err.find(": No such file or directory (choose a folder you can write to)\n"),
            std::string::npos)
      << proc.Err;

  const TRun version = RunCli(dir, {"--version"});
  EXPECT_EQ(version.Exit, 0);
  EXPECT_EQ(version.Out, VersionText("zorbel-cli"));
  EXPECT_EQ(version.Out.rfind(std::string("zorbel-cli ") + kVersion + "\n", 0), 0u);

  const TRun bare = RunCli(dir, {});
  // Without arguments the usage goes to standard error with status 2; asked for with --help it
  // goes to standard output with status 0.
  EXPECT_EQ(bare.Exit, 2);
  EXPECT_NE(bare.Err.find("Usage:"), std::string::npos);
  const TRun help = RunCli(dir, {"--help"});
  EXPECT_EQ(help.Exit, 0);
  EXPECT_NE(help.Out.find("zorbel-cli create [options] MAIN_IMAGE"), std::string::npos);
}

}  // namespace
}  // namespace zb
