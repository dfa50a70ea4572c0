// SPDX-License-Identifier: GPL-3.0-or-later
// "zorbel-cli export": its command line, and the built program exporting a
// rendered project of several pages as one picture and as a web mosaic.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <vips/vips.h>

#include <cmath>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_export.h"
#include "cli/cli_options.h"
#include "cli/run_cli.h"
#include "export/vips_support.h"
#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "render/compositing.h"
#include "temp_dir.h"

// GCC 12 warns, falsely, of overlapping copies inside std::string's
// operators where it inlines them into this file (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace zb {
namespace {

namespace fs = std::filesystem;
using namespace zb::cli;
using zb::testing::TempDir;

// Tests the export command at two levels: ParseExportCommand on word lists, then the built program
// started through RunCli. The second test is one long chain in which a project is created, refused
// for export while undrawn, rendered, and exported as PNG, TIFF and web mosaic. Later steps use
// the files of earlier ones, so their order matters. The exported pictures are compared with a
// picture joined from the rendered page files.
TEST(CliExport, CommandLinesSetTheirFieldsOrAreRefused) {
  // The format follows from the file's suffix, and upper case counts as well: out.PNG gives Png.
  const TExportCommand png = ParseExportCommand({"proj", "out.PNG"});
  EXPECT_EQ(png.Project, "proj");
  EXPECT_EQ(png.Output, "out.PNG");
  EXPECT_EQ(png.Format, TPictureFormat::Png);
  EXPECT_FALSE(png.Web);
  const TExportCommand jpg = ParseExportCommand({"proj", "a.jpeg", "--quality", "70"});
  EXPECT_EQ(jpg.Format, TPictureFormat::Jpeg);
  EXPECT_EQ(jpg.Settings.JpegQuality, 70);
  // Options may stand before the project and take their value after an equals sign.
  const TExportCommand tif = ParseExportCommand({"--tiff-compression=jpeg", "proj", "a.tif"});
  EXPECT_EQ(tif.Format, TPictureFormat::Tiff);
  EXPECT_EQ(tif.Settings.TiffCompression, TTiffCompression::Jpeg);
  const TExportCommand web = ParseExportCommand({"proj", "--web", "site"});
  EXPECT_TRUE(web.Web);
  EXPECT_EQ(web.Output, "site");
  EXPECT_TRUE(ParseExportCommand({"--help"}).Help);

  // Several of these are good lines with one thing changed: a quality of 70 is taken for a.jpeg
  // above, but 0 and 9x are not numbers in range, and 80 is refused for a.png, which has no such
  // setting.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"proj"},
      {"proj", "out.bmp"},
      {"proj", "out.gif"},
      {"proj", "out"},
      {"proj", "a.png", "b.png"},
      {"proj", "--web"},
      {"proj", "--web", "site", "extra.png"},
      {"proj", "a.png", "--quality", "0"},
      {"proj", "a.jpg", "--quality", "9x"},
      {"proj", "a.png", "--quality", "80"},
      {"proj", "a.jpg", "--tiff-compression", "jpeg"},
      {"proj", "a.tif", "--tiff-compression", "lzw"},
      {"proj", "--web", "site", "--tiff-compression", "jpeg"},
      {"proj", "a.png", "--size", "2"},
  };
  for (const auto& args : bad) {
    try {
      ParseExportCommand(args);
      // Reached when nothing was thrown. The failure does not end the test, so the remaining lines
      // are still tried.
      ADD_FAILURE() << "accepted: " << ::testing::PrintToString(args);
    } catch (const TCliError& e) {
      EXPECT_EQ(e.ExitCode(), kExitUsage) << e.what();
    }
  }
}

using zb::testing::RunCli;
using zb::testing::TRun;
using zb::testing::ReadText;

TEST(CliExport, ARenderedProjectOfFourPagesExportsAsOnePictureAndAWebMosaic) {
  TempDir dir;
  fs::create_directories(dir.path() / "photos");
  fs::create_directories(dir.path() / "projects");
  // The photos differ clearly in colour, so that the render has something to choose from: photo 0
  // starts at (0, 0, 200) and photo 7 at (210, 119, 60).
  for (int i = 0; i < 8; ++i) {
    TBitmap32 photo(64, 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) photo.SetPixel(x, y, Color32(i * 30 + x, i * 17 + y * 2, 200 - i * 20));
    SaveJpeg(photo, dir.path() / "photos" / ("p" + std::to_string(i) + ".jpg"), 90);
  }
  TBitmap32 main(160, 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) main.SetPixel(x, y, Color32(x, y * 2, 128));
  SaveJpeg(main, dir.path() / "main.jpg", 90);

  // A4 at 72 PPI: 792 x 594 in pages of 500 x 400, so 2 x 2 pages whose
  // right and bottom parts lie beyond the mosaic.
  const TRun create = RunCli(dir, {"create", "--mode", "advanced", "--projects", (dir.path() / "projects").string(),
                                   "--photos", (dir.path() / "photos").string(), "--paper", "A4", "--ppi", "72",
                                   "--pages", "500x400", (dir.path() / "main.jpg").string()});
  ASSERT_EQ(create.Exit, 0) << create.Err;
  // The first line that create prints is the path of a file in the new project folder; its parent
  // is what the later commands take.
  const fs::path project = fs::path(create.Out.substr(0, create.Out.find('\n'))).parent_path();

  // Not drawn yet: a clear message and the failure status.
  const TRun early = RunCli(dir, {"export", project.string(), (dir.path() / "early.png").string()});
  EXPECT_EQ(early.Exit, 1);
  EXPECT_NE(early.Err.find("has no drawn mosaic yet: render it first"), std::string::npos) << early.Err;
  // A refused export must not leave a file behind.
  EXPECT_FALSE(fs::exists(dir.path() / "early.png"));

  const TRun render = RunCli(dir, {"render", project.string(), "--seed", "1", "--no-cache"});
  ASSERT_EQ(render.Exit, 0) << render.Err;
  // The page files are what the export reads and what the comparison below is built from.
  ASSERT_TRUE(fs::is_regular_file(project / "output_x1y1.bmp"));

  const fs::path png = dir.path() / "mosaic.png";
  const TRun picture = RunCli(dir, {"export", project.string(), png.string(), "--progress"});
  ASSERT_EQ(picture.Exit, 0) << picture.Err;
  // Standard output holds the path and nothing else, even with --progress, so a script can read
  // it; the progress goes to standard error.
  EXPECT_EQ(picture.Out, png.string() + "\n");
  EXPECT_NE(picture.Err.find("100 / 100"), std::string::npos) << picture.Err;
  const TRun tif = RunCli(dir, {"export", project.string(), (dir.path() / "mosaic.tif").string()});
  ASSERT_EQ(tif.Exit, 0) << tif.Err;
  EXPECT_EQ(tif.Err, "") << "no progress in a log unless asked for";

  // Every pixel of the pictures is the pixel of its page file; what the
  // pages hold beyond the mosaic is cut off.
  TzbProject07 layout;
  // The layout is filled in by hand with the sizes given to create, so the expected picture does
  // not depend on the project reader.
  layout.Projectpath = project.string();
  layout.MosaicWidth = 792;
  layout.MosaicHeight = 594;
  layout.PageWidth = 500;
  layout.PageHeight = 400;
  const TPageGrid grid = MosaicPageGrid(layout);
  ASSERT_EQ(grid.Columns * grid.Rows, 4);
  TBitmap32 joined(792, 594);
  for (int px = 0; px < 2; ++px)
    for (int py = 0; py < 2; ++py) {
      TBitmap32 page;
      LoadImageFile32(page, PageFilePath(layout, grid, px, py));
      ASSERT_EQ(page.Width(), 500);
      // The right pages give x from 500 to 791, which is 292 of their 500 columns, and the lower
      // ones y from 400 to 593, which is 194 of their 400 rows.
      for (int y = py * 400; y < std::min(594, py * 400 + 400); ++y)
        for (int x = px * 500; x < std::min(792, px * 500 + 500); ++x)
          joined.SetPixel(x, y, page.Pixel(x - px * 500, y - py * 400));
    }
  for (const char* name : {"mosaic.png", "mosaic.tif"}) {
    EnsureVips();
    VipsImage* image = vips_image_new_from_file((dir.path() / name).c_str(), nullptr);
    ASSERT_NE(image, nullptr) << vips_error_buffer();
    ASSERT_EQ(image->Xsize, 792);
    ASSERT_EQ(image->Ysize, 594);
    ASSERT_EQ(image->Bands, 3);
    // libvips keeps the resolution in pixels per millimetre, so 72 PPI is about 2.835; rounding
    // absorbs what the file format loses.
    EXPECT_EQ(std::lround(image->Xres * 25.4), 72);
    std::size_t size = 0;
    // This runs the decoding and returns a buffer that belongs to the caller, so the image can be
    // released before the pixels are read; g_free gives the buffer back.
    auto* rgb = static_cast<std::uint8_t*>(vips_image_write_to_memory(image, &size));
    g_object_unref(image);
    ASSERT_EQ(size, std::size_t(792) * 594 * 3);
    // Differences are counted, so a bad picture gives one failure and not up to 470448.
    int wrong = 0;
    for (int y = 0; y < 594; ++y)
      for (int x = 0; x < 792; ++x) {
        const std::uint8_t* p = rgb + (std::size_t(y) * 792 + x) * 3;
        // The OR sets the top byte of the page's pixel, so the comparison is about the colours and
        // not about the alpha a page file happens to load with.
        wrong += (Color32(p[0], p[1], p[2]) != (joined.Pixel(x, y) | 0xFF000000u));
      }
    g_free(rgb);
    EXPECT_EQ(wrong, 0) << name;
  }

  const TRun web = RunCli(dir, {"export", project.string(), "--web", (dir.path() / "site").string()});
  ASSERT_EQ(web.Exit, 0) << web.Err;
  EXPECT_EQ(web.Out, (dir.path() / "site" / "index.html").string() + "\n");
  const std::string cells = ReadText(dir.path() / "site" / "cells.js");
  EXPECT_NE(cells.find("\"width\": 792, \"height\": 594"), std::string::npos);
  EXPECT_NE(cells.find(".jpg\""), std::string::npos) << "no photo named";
  // A web mosaic is meant to be published, so it may name photo files but not the folder they came
  // from.
  EXPECT_EQ(cells.find((dir.path() / "photos").string()), std::string::npos) << "folders are not told";

  // The same folder again is an earlier web mosaic: replaced. A folder of the
  // user's is refused.
  EXPECT_EQ(RunCli(dir, {"export", project.string(), "--web", (dir.path() / "site").string()}).Exit, 0);
  const TRun foreign = RunCli(dir, {"export", project.string(), "--web", (dir.path() / "photos").string()});
  EXPECT_EQ(foreign.Exit, 1);
  EXPECT_NE(foreign.Err.find("holds other files"), std::string::npos) << foreign.Err;

  const TRun usage = RunCli(dir, {"export", project.string(), "x.gif"});
  // Status 2 stands for a command line that is refused, status 1 for a good one that could not be
  // carried out, as with the project folder below that does not exist.
  EXPECT_EQ(usage.Exit, 2);
  const TRun missing = RunCli(dir, {"export", (dir.path() / "nothing").string(), "x.png"});
  EXPECT_EQ(missing.Exit, 1);
}

}  // namespace
}  // namespace zb
