// SPDX-License-Identifier: GPL-3.0-or-later
// The working project zorbel-cli builds from its options: the mode
// windows' defaults, each option's effect, the refusals, and the project
// written to disk. The configuration beside the "program" is generated
// small into a temporary folder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_project.h"
#include "model/curve_file.h"
#include "generate_config.h"
#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "model/project_files.h"
#include "temp_dir.h"

namespace zb::cli {
namespace {

namespace fs = std::filesystem;
using zb::testing::TempDir;
using Args = std::vector<std::string>;

// Turns command lines into create options with the real parser, builds working projects from them
// and compares sizes, limits, curves, photo lists and notes with values worked out by hand. The
// fixture generates one small program folder and one main image for the whole suite, and its tests
// read them without changing them. Options adds the command, a fitting library and the main image,
// so a case states just the options it is about. Most tests stop at BuildWorkingProject; the one
// for CreateProject goes on to the disk and reads the files back. The last test needs no fixture
// and checks how a curve file is read.
TBitmap32 Gradient(int w, int h, int seed) {
  TBitmap32 b(w, h);
  // Whole-number division keeps the channels just below 255: at width 160, x = 80 gives 127 and
  // the last column, 159, gives 253. The seeds used here reach 4, so blue stays at 160 or less.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Color32(x * 255 / w, y * 255 / h, seed * 40));
  return b;
}

// Generated once per suite and not once per test, because all tests can share it. Whatever a test
// writes goes into a TempDir of its own.
class CliProject : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // This has to come first: ProgramFolder and MainImage both go through dir_, which is null
    // until now.
    dir_ = std::make_unique<TempDir>();
    // The counts matter further down: with 4 photos per library, two libraries and 5 own photos
    // add up to 13.
    GenerateShippedConfig(ProgramFolder(), ZB_DATA_SOURCE_DIR,
                          TShippedConfigOptions{.PhotosPerLibrary = 4, .TileCount = 3});
    SaveJpeg(Gradient(160, 120, 1), MainImage(), 90);
  }
  // Lets go of the folder when the suite ends and not at program exit, when other static objects
  // may already be gone.
  static void TearDownTestSuite() { dir_.reset(); }

  static fs::path ProgramFolder() { return dir_->path() / "bin"; }
  static fs::path MainImage() { return dir_->path() / "beach.jpg"; }

  // "create" with the main image and a library added, parsed.
  static TCreateOptions Options(Args line, bool withLibrary = true) {
    line.insert(line.begin(), "create");
    if (withLibrary) {
      // Tile mode refuses ordinary photo libraries, so the library has to follow the mode. The
      // whole word is compared: "--tile" alone does not count as "tile".
      const bool tile = std::find(line.begin(), line.end(), "tile") != line.end();
      line.push_back("--library");
      line.push_back(tile ? "Demo Tiles" : "Demo Colours");
    }
    // The main image comes last, after the options of the case and the added library.
    line.push_back(MainImage().string());
    return ParseCommandLine(line).Create;
  }

  static std::unique_ptr<TempDir> dir_;
};
// A static data member that is not inline needs this one definition outside the class.
std::unique_ptr<TempDir> CliProject::dir_;

TEST_F(CliProject, EachModeStartsFromItsWindowDefaults) {
  struct Expected {
    const char* Mode;
    TSize Mosaic;
    TSize Cell;
    std::int64_t Cells;
    // The rows below fill these eight numbers by position, so a new field has to be added at the
    // same place in each row.
    int AvgDiff, SingleDiff, ShapeDiff, Radius, MaxRepeat, MinRepeat, ColorEnhance, AlphaMain;
    TCurvePoints Enhance, Alpha;
  };
  const TCurvePoints flat5 = {{{0, 5}, {0, 5}, {0, 5}, {0, 5}, {0, 5}}};
  const std::vector<Expected> cases = {
      // A2 at 96 PPI is 2244 x 1584; a 4:3 picture fits as 2112 x 1584.
      {"beginner", {2112, 1584}, {48, 36}, 44 * 44, 50, 60, 40, 0, 400, 0, 40, 70,
       EnhancePreset(2), AlphaPreset(2)},
      // The curves of the default curve files, which hold the project defaults.
      {"advanced", {2112, 1584}, {48, 36}, 44 * 44, 40, 50, 30, 1, 20, 1, 50, 50,
       {{{10, 255}, {50, 190}, {100, 150}, {150, 120}, {200, 100}}},
       {{{10, 0}, {15, 20}, {35, 40}, {50, 50}, {120, 75}}}},
      // A 20 x 20 inch wall at 96 PPI, 1 inch tiles of 96 pixels.
      {"tile", {1920, 1440}, {96, 96}, 20 * 15, 50, 60, 40, 1, 20, 1, 50, 50, flat5, flat5},
  };
  // Just the mode is given, so each value checked below is a default of that mode or one common to
  // all three.
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.Mode);
    const TWorkingProject w = BuildWorkingProject(Options({"--mode", e.Mode}), ProgramFolder());
    const TzbProject07& p = w.Project;
    EXPECT_EQ(p.Ppi, 96);
    // The extra parentheses are needed: the preprocessor would take the comma inside the braces as
    // one between macro arguments.
    EXPECT_EQ((TSize{p.MosaicWidth, p.MosaicHeight}), e.Mosaic);
    // Without --pages the mosaic is a single page, so both sizes are equal.
    EXPECT_EQ((TSize{p.PageWidth, p.PageHeight}), e.Mosaic);
    EXPECT_EQ((TSize{p.CellWidth, p.CellHeight}), e.Cell);
    // Whole cells across times whole cells down: 2112 / 48 = 44 and 1584 / 36 = 44 give 1936, and
    // for tiles 1920 / 96 = 20 and 1440 / 96 = 15 give 300.
    EXPECT_EQ(w.CellCount, e.Cells);
    EXPECT_EQ(p.MaskIndex, 1);
    EXPECT_EQ(p.PatternIndex, 1);
    EXPECT_EQ(p.RandomLevel, 20);
    EXPECT_EQ(p.CropCellImage, 1);
    EXPECT_EQ(p.CropMainImage, 0);
    EXPECT_EQ(p.MainImageLoaded, 1);
    // Both names still point at the user's own picture. CreateProject later sets the first to the
    // copy in the project folder, as the test on writing a project shows.
    EXPECT_EQ(p.MainimageFilename, MainImage().string());
    EXPECT_EQ(p.OrgMainimageFilename, MainImage().string());
    EXPECT_EQ(p.BorderSize, 0);
    EXPECT_EQ(p.BorderColor, 0xFFFFFFu);
    EXPECT_EQ(p.LimitRepeat, 0);
    EXPECT_EQ(p.MaxAvgColorDiff, e.AvgDiff);
    EXPECT_EQ(p.MaxSingleColorDiff, e.SingleDiff);
    EXPECT_EQ(p.MaxShapeDiff, e.ShapeDiff);
    EXPECT_EQ(p.MinRepeatRadius, e.Radius);
    EXPECT_EQ(p.MaxRepeatTimes, e.MaxRepeat);
    EXPECT_EQ(p.MinRepeatTimes, e.MinRepeat);
    EXPECT_EQ(p.ColorEnhance, e.ColorEnhance);
    EXPECT_EQ(p.AlphaMain, e.AlphaMain);
    EXPECT_EQ(p.AlphaPen, 255);
    EXPECT_EQ(p.EnhancePoints, e.Enhance);
    EXPECT_EQ(p.AlphaPoints, e.Alpha);
  }
}

TEST_F(CliProject, OptionsReachTheProject) {
  struct Case {
    Args Line;
    std::function<void(const TWorkingProject&)> Check;
  };
  // Shared by the checks below, which capture it by reference; it lives as long as the list of
  // cases.
  auto mosaic = [](const TzbProject07& p) { return TSize{p.MosaicWidth, p.MosaicHeight}; };
  const std::vector<Case> cases = {
      // A4 at 72 PPI upright: a 594 x 846 page, the picture 3.7125 times enlarged.
      {{"--paper", "A4", "--ppi", "72", "--portrait"},
       [&](const TWorkingProject& w) {
         EXPECT_EQ(w.Project.Ppi, 72);
         EXPECT_EQ(w.Controls.Page, (TSize{594, 846}));
         // The width decides: 594 / 160 = 3.7125, and 120 * 3.7125 = 445.5 loses its fraction.
         EXPECT_EQ(mosaic(w.Project), (TSize{594, 445}));
       }},
      {{"--fit", "crop"},
       [&](const TWorkingProject& w) {
         EXPECT_EQ(mosaic(w.Project), (TSize{2244, 1584}));
         // Crop and stretch both fill the whole 2244 x 1584 page, so the size cannot tell them
         // apart; this flag does.
         EXPECT_EQ(w.Project.CropMainImage, 1);
       }},
      {{"--fit", "stretch"},
       [&](const TWorkingProject& w) {
         EXPECT_EQ(mosaic(w.Project), (TSize{2244, 1584}));
         EXPECT_EQ(w.Project.CropMainImage, 0);
       }},
      {{"--custom", "30x20"},
       [&](const TWorkingProject& w) { EXPECT_EQ(mosaic(w.Project), (TSize{2560, 1920})); }},
      {{"--custom", "50.8x25.4", "--unit", "cm"},  // 20 x 10 inch
       [&](const TWorkingProject& w) { EXPECT_EQ(mosaic(w.Project), (TSize{1280, 960})); }},
      // Brick rows: two layers of 66 x 33 cells.
      {{"--cell", "32x24", "--pattern", "2"},
       [](const TWorkingProject& w) {
         EXPECT_EQ(w.Project.CellWidth, 32);
         EXPECT_EQ(w.Project.CellHeight, 24);
         EXPECT_EQ(w.Project.PatternIndex, 2);
         // 2112 / 32 = 66 and 1584 / 24 = 66, and each layer takes every second row, which leaves
         // 33: 2 * 66 * 33 = 4356.
         EXPECT_EQ(w.CellCount, 2 * 66 * 33);
       }},
      {{"--use-all"},
       [](const TWorkingProject& w) {
         EXPECT_EQ(w.Project.LimitRepeat, 1);
         // The option sets three fields at once: the repeat limit is switched on, with at least 1
         // and at most 999 uses.
         EXPECT_EQ(w.Project.MaxRepeatTimes, 999);
         EXPECT_EQ(w.Project.MinRepeatTimes, 1);
       }},
      {{"--border", "5", "--border-color", "102030", "--mono-main", "--mono-cells",
        "--no-crop-cells", "--random", "77", "--enhance", "10", "--alpha", "none", "--mask", "2",
        "--pattern", "4"},
       [](const TWorkingProject& w) {
         const TzbProject07& p = w.Project;
         EXPECT_EQ(p.BorderSize, 5);
         // The option is typed red, green, blue, but the number holds red in its lowest byte, so
         // 102030 turns into 0x302010.
         EXPECT_EQ(p.BorderColor, 0x302010u);
         EXPECT_EQ(p.MonochromeMain, 1);
         EXPECT_EQ(p.MonochromeCells, 1);
         EXPECT_EQ(p.CropCellImage, 0);
         EXPECT_EQ(p.RandomLevel, 77);
         EXPECT_EQ(p.EnhancePoints, EnhancePreset(1));
         EXPECT_EQ(p.AlphaPoints, AlphaPreset(0));
         EXPECT_EQ(p.MaskIndex, 2);
         // Pattern 4 is accepted because mask 2 is chosen as well; with mask 1 the patterns end at
         // 3, as the refusals below show.
         EXPECT_EQ(p.PatternIndex, 4);
       }},
      {{"--mode", "advanced", "--pages", "1024x1024"},
       [&](const TWorkingProject& w) {
         EXPECT_EQ(mosaic(w.Project), (TSize{2112, 1584}));
         EXPECT_EQ(w.Project.PageWidth, 1024);
         EXPECT_EQ(w.Project.PageHeight, 1024);
         // A page begun counts as a page: 2112 / 1024 is a little over 2, so 3 across, and 1584 /
         // 1024 is about 1.5, so 2 down.
         EXPECT_EQ(w.Controls.Pages, (TSize{3, 2}));
       }},
      {{"--mode", "advanced", "--hflip", "--vflip", "--limit-repeat", "--repeat-radius", "3",
        "--max-repeat", "5", "--min-repeat", "2", "--max-shape-diff", "11", "--max-color-diff",
        "12", "--max-channel-diff", "13", "--enhance-curve", "strong", "--alpha-points",
        "0,1,2,3,4,5,6,7,8,9", "--mono-cells"},
       [](const TWorkingProject& w) {
         const TzbProject07& p = w.Project;
         EXPECT_EQ(p.AllowHFlip, 1);
         EXPECT_EQ(p.AllowVFlip, 1);
         EXPECT_EQ(p.LimitRepeat, 1);
         EXPECT_EQ(p.MinRepeatRadius, 3);
         EXPECT_EQ(p.MaxRepeatTimes, 5);
         EXPECT_EQ(p.MinRepeatTimes, 2);
         // The values 11, 12 and 13 differ so that swapped options would show. --max-color-diff
         // sets the average limit and --max-channel-diff the one for a single channel.
         EXPECT_EQ(p.MaxShapeDiff, 11);
         EXPECT_EQ(p.MaxAvgColorDiff, 12);
         EXPECT_EQ(p.MaxSingleColorDiff, 13);
         EXPECT_EQ(p.MonochromeCells, 1);
         EXPECT_EQ(p.EnhancePoints,
                   (TCurvePoints{{{10, 255}, {60, 240}, {120, 220}, {180, 200}, {240, 180}}}));
         // The ten numbers are taken in pairs, x before y, for the five points in turn.
         EXPECT_EQ(p.AlphaPoints, (TCurvePoints{{{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}}}));
       }},
      {{"--mode", "tile", "--tile", "25x25", "--tile-unit", "mm"},
       [](const TWorkingProject& w) {
         // 25 mm is 25 / 25.4 inch, at 96 PPI 94.49 pixels, and the fraction is dropped.
         EXPECT_EQ(w.Project.CellWidth, 94);
         EXPECT_EQ(w.Project.CellHeight, 94);
       }},
      // 100 cm is 39.37 inch: 3779 pixels a side.
      {{"--mode", "tile", "--custom", "100x100", "--unit", "cm", "--fit", "stretch"},
       [&](const TWorkingProject& w) {
         EXPECT_EQ(mosaic(w.Project), (TSize{3779, 3779}));
         // 100 cm is the limit itself and is not cut back, so there is no note.
         EXPECT_TRUE(w.Notes.empty());
       }},
      // Sizes above the limit are cut back as the window cuts its fields,
      // with a note instead of a refusal.
      {{"--mode", "tile", "--custom", "254x100", "--unit", "cm", "--fit", "stretch"},
       [&](const TWorkingProject& w) {
         EXPECT_EQ(w.Controls.CustomWidth, "100");
         EXPECT_EQ(mosaic(w.Project), (TSize{3779, 3779}));
         // ASSERT and not EXPECT, because the next line reads the first note, which must exist.
         ASSERT_EQ(w.Notes.size(), 1u);
         EXPECT_EQ(w.Notes[0], "--custom: width 254 cm cut back to 100 cm");
       }},
      {{"--paper", "Custom", "--custom", "50x30", "--fit", "stretch"},
       [&](const TWorkingProject& w) {
         EXPECT_EQ(w.Controls.CustomWidth, "40");
         EXPECT_EQ(w.Controls.CustomHeight, "30");
         // 40 and 30 inch at 96 PPI are 3840 and 2880 pixels; just the width was above the limit,
         // so there is one note.
         EXPECT_EQ(mosaic(w.Project), (TSize{3840, 2880}));
         EXPECT_EQ(w.Notes, std::vector<std::string>{"--custom: width 50 inch cut back to 40 inch"});
       }},
      // A height cut back is told with the height's own values, whatever
      // the width is.
      {{"--paper", "Custom", "--custom", "30x55", "--fit", "stretch"},
       [&](const TWorkingProject& w) {
         EXPECT_EQ(w.Controls.CustomHeight, "40");
         // The height is cut from 55 to 40, which leaves 30 x 40 inch. The longer side is then
         // laid across: 3840 x 2880.
         EXPECT_EQ(mosaic(w.Project), (TSize{3840, 2880}));  // laid landscape
         EXPECT_EQ(w.Notes, std::vector<std::string>{"--custom: height 55 inch cut back to 40 inch"});
       }},
      {{"--mode", "tile", "--custom", "250x300", "--unit", "cm", "--fit", "stretch"},
       [&](const TWorkingProject& w) {
         EXPECT_EQ(w.Notes, (std::vector<std::string>{"--custom: width 250 cm cut back to 100 cm",
                                                      "--custom: height 300 cm cut back to 100 cm"}));
       }},
  };
  for (const Case& c : cases) {
    // Prints the options of the case with each failure, since the checks are lambdas that do not
    // know which case they belong to.
    SCOPED_TRACE(::testing::PrintToString(c.Line));
    c.Check(BuildWorkingProject(Options(c.Line), ProgramFolder()));
  }
}

TEST_F(CliProject, LibrariesFollowTheListOrderAndFoldersAreScanned) {
  TempDir photos;
  // The capital extension shows that the letter case of an extension does not matter to the scan.
  SaveJpeg(Gradient(40, 30, 2), photos / "a.JPG", 90);
  SaveBitmap32(Gradient(40, 30, 3), photos / "b.bmp");
  // This file and the next hold a few bytes and no real picture, yet both are expected in the
  // list: the scan does not decode what it finds.
  photos.Write("c.gif", "GIF89a");
  photos.Write("d.png", "png");
  fs::create_directories(photos / "sub");
  SaveJpeg(Gradient(40, 30, 4), photos / "sub" / "e.jpg", 90);
  const std::string single = (photos / "sub" / "e.jpg").string();
  const fs::path libs = ProgramFolder() / "PhotoLibs";

  // The libraries are given in the reverse of the expected order, so the check fails if the order
  // of the command line is kept.
  const Args line = {"--library", "Demo Shapes", "--library", "Demo Colours", "--photos",
                     photos.path().string(), "--photos", single};
  TWorkingProject w = BuildWorkingProject(Options(line, false), ProgramFolder());
  EXPECT_EQ(w.CheckedLibraries, (std::vector<std::string>{(libs / "Demo Colours").string(),
                                                          (libs / "Demo Shapes").string()}));
  // The folder scan does not enter "sub" without --recursive; e.jpg is here because it was named
  // by a --photos of its own.
  const std::vector<std::string> flat = {(photos / "a.JPG").string(), (photos / "b.bmp").string(),
                                         (photos / "c.gif").string(), (photos / "d.png").string(), single};
  EXPECT_EQ(w.OwnPhotos, flat);
  EXPECT_EQ(w.Selection.Total, 4 + 4 + 5);

  Args recursive = {"--photos", photos.path().string(), "--recursive"};
  w = BuildWorkingProject(Options(recursive, false), ProgramFolder());
  EXPECT_EQ(w.OwnPhotos.size(), 5u);
  // Now e.jpg is found by the scan, and it comes last because "sub" sorts after a.JPG to d.png.
  EXPECT_EQ(w.OwnPhotos.back(), single);

  // The list is written out of name order on purpose: its order has to be kept, unlike that of a
  // scanned folder.
  WritePhotoList(photos / "list.txt", {single, (photos / "b.bmp").string()});
  Args list = {"--photo-list", (photos / "list.txt").string()};
  w = BuildWorkingProject(Options(list, false), ProgramFolder());
  EXPECT_EQ(w.OwnPhotos, (std::vector<std::string>{single, (photos / "b.bmp").string()}));
}

TEST_F(CliProject, RefusalsNameTheProblem) {
  TempDir dir;
  const fs::path notPicture = dir.Write("notes.jpg", "not a picture");
  const fs::path noPhotos = dir / "no photos";
  fs::create_directory(noPhotos);
  dir.Write("no photos/list.txt", "x");
  struct Case {
    Args Line;
    // True adds the usual library, so that the case gets past the photo check and fails for the
    // reason it is about.
    bool WithLibrary;
    int Exit;
    // A part of the expected text; the message may say more before or after it.
    std::string Message;
  };
  // Wrong values are usage errors, while missing files and missing photos are failures. Cells of 1
  // x 1 would make 2112 * 1584 = 3345408 cells, over three times the limit.
  const std::vector<Case> cases = {
      {{}, false, kExitFailure, "You have not load any images for cells"},
      {{"--library", "Nope"}, false, kExitUsage, "--library: unknown photo library 'Nope'"},
      {{"--mode", "tile", "--library", "Demo Colours"}, false, kExitUsage,
       "'Demo Colours' is not a tile library (tile libraries: Demo Tiles)"},
      {{"--photos", (dir / "missing").string()}, false, kExitFailure, "--photos: no such file or folder"},
      {{"--photos", noPhotos.string()}, false, kExitFailure,
       "You have not load any images for cells (no photos in " + noPhotos.string() + ")"},
      {{"--photo-list", (dir / "missing.txt").string()}, false, kExitFailure, "--photo-list: no such file"},
      {{"--mask", "99"}, true, kExitUsage, "--mask: choose 1..7, got 99"},
      {{"--pattern", "9"}, true, kExitUsage, "--pattern: mask 1 has patterns 1..3, got 9"},
      {{"--cell", "3000x3000"}, true, kExitUsage, "No cell fits: cells of 3000 x 3000"},
      {{"--cell", "1x1"}, true, kExitUsage, "cells, more than the 1048576 a project can hold: choose larger cells"},
      {{"--mode", "advanced", "--enhance-curve", "nothere"}, true, kExitFailure,
       "--enhance-curve: no such curve file 'nothere'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Line));
    try {
      BuildWorkingProject(Options(c.Line, c.WithLibrary), ProgramFolder());
      // Reached when nothing was thrown. It records the failure without throwing, so the loop goes
      // on to the next case.
      ADD_FAILURE() << "accepted";
    } catch (const TCliError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
      EXPECT_EQ(e.ExitCode(), c.Exit);
    }
  }

  for (const auto& [image, message] :
       {std::pair{dir / "missing.jpg", "Main image not found"},
        std::pair{notPicture, "Main image is not a picture of a type this program reads"}}) {
    TCreateOptions o = Options({});
    // The options were parsed with the good picture; just the main image is replaced, so nothing
    // else can cause the refusal.
    o.MainImage = image.string();
    try {
      BuildWorkingProject(o, ProgramFolder());
      ADD_FAILURE() << "accepted " << image;
    } catch (const TCliError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      EXPECT_EQ(e.ExitCode(), kExitFailure);
    }
  }
}

TEST_F(CliProject, CreateWritesTheProjectTheWindowWould) {
  TempDir projects;
  TCreateOptions o = Options({"--mode", "advanced", "--pages", "800x600", "--random", "9"});
  o.ProjectsDir = projects.path().string();
  const TCreatedProject made = CreateProject(o, ProgramFolder());

  EXPECT_EQ(made.ProjectFile.parent_path().parent_path(), projects.path());
  EXPECT_EQ(made.ProjectFile.filename(), "project.ZB8");
  // The four photos of the one library that Options added.
  EXPECT_EQ(made.CellImageList.size(), 4u);

  TzbProject07 loaded;
  std::vector<std::string> list;
  // Reads the project back from disk, so the checks below concern what was written and not what is
  // still in memory.
  ASSERT_TRUE(LoadProjectFiles(loaded, made.ProjectFile, list));
  EXPECT_EQ(list, made.CellImageList);
  EXPECT_EQ(loaded.ProjectStage, 0);
  // The project now names its own copy of the picture, while the line below shows that the user's
  // path is kept beside it.
  EXPECT_EQ(loaded.MainimageFilename, (made.ProjectFile.parent_path() / "mainimage.jpg").string());
  EXPECT_EQ(loaded.OrgMainimageFilename, MainImage().string());
  EXPECT_EQ(loaded.MosaicWidth, 2112);
  EXPECT_EQ(loaded.PageWidth, 800);
  EXPECT_EQ(loaded.PageHeight, 600);
  EXPECT_EQ(loaded.RandomLevel, 9);
  EXPECT_EQ(loaded.CellWidth, 48);
  EXPECT_EQ(loaded.CellHeight, 36);
  EXPECT_EQ(loaded.EnhancePoints, made.Working.Project.EnhancePoints);

  // A projects folder that does not exist is refused, and nothing is made.
  o.ProjectsDir = (projects / "absent").string();
  try {
    CreateProject(o, ProgramFolder());
    ADD_FAILURE() << "accepted";
  } catch (const TCliError& e) {
    EXPECT_EQ(e.ExitCode(), kExitFailure);
  }
  // Shows that the missing folder was not created on the way to the refusal.
  EXPECT_FALSE(fs::exists(projects / "absent"));
}

TEST(CliCurveFile, ShortFilesFillOnlyThePointsTheyCover) {
  TempDir dir;
  // Points 1 and half of 2: x1 = 7, y1 = 8, x2 = 9.
  const std::string bytes("\x07\0\0\0\x08\0\0\0\x09\0\0\0", 12);
  // The bytes contain zeros, so the string was built with its length of 12; without it, it would
  // end at the first zero. Twelve bytes cover three of the ten numbers.
  const fs::path file = dir.Write("short.ehc", bytes);
  // Each point starts with values of its own, so any number the file did not replace can be
  // recognised afterwards.
  TCurvePoints points = {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}};
  ASSERT_TRUE(ReadCurveFile(file, points));
  // The second point is mixed: its x of 9 comes from the file, its y of 2 is the old one.
  EXPECT_EQ(points, (TCurvePoints{{{7, 8}, {9, 2}, {3, 3}, {4, 4}, {5, 5}}}));
  // A missing file is reported by the return value and not by an exception.
  EXPECT_FALSE(ReadCurveFile(dir / "missing.ehc", points));
}

}  // namespace
}  // namespace zb::cli
