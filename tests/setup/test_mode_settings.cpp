// SPDX-License-Identifier: GPL-3.0-or-later
// The settings each mode puts into a project, the texts of the mode windows
// and the checks before a project is created.
#include <gtest/gtest.h>

#include <fstream>

#include "setup/mode_settings.h"
#include "temp_dir.h"

namespace zb {
namespace {

// Checks how a mode's options become project settings, how the brief shown before creation is
// worded, and what stops a project from being created. The settings tests give ApplySettings a
// fresh project and the mode's default controls, then read the results back from either. The
// square shape built here, one enabled layer with factors of 1, keeps cell counts to columns times
// rows. The brief and the short texts are built from plain values, without a project.
TCellShapeChoice SquareShape() {
  TCellShapeChoice shape{1, 1, {}};
  shape.Record.LayerPatterns[0].Enabled = 1;
  shape.Record.LayerPatterns[0].HorzFactor = 1;
  shape.Record.LayerPatterns[0].VertFactor = 1;
  return shape;
}

// Each call builds its own project and controls, so nothing set by an earlier mode carries over. A
// caller who needs the labels passes `out` and gets the controls as ApplySettings left them.
TzbProject07 Applied(TMosaicMode mode, TModeOptions options, TSizeControls* out = nullptr) {
  TzbProject07 p;
  p.OrgMainimageFilename = "/pics/beach.jpg";
  TSizeControls c = TSizeControls::Defaults(mode);
  ApplySettings(mode, p, c, options, "/pics/beach.jpg", TSize{1600, 1200}, SquareShape());
  if (out) *out = c;
  return p;
}

TEST(ModeSettings, EachModeWritesItsOwnOptions) {
  // Beginner: presets, border, crop; the repeat rules stay the defaults
  // unless "Use All Photos" is ticked.
  TModeOptions b = TModeOptions::Defaults(TMosaicMode::Beginner);
  b.Enhance = 3;
  b.Alpha = 0;
  b.Border = -4;
  b.CropCells = false;
  TzbProject07 p = Applied(TMosaicMode::Beginner, b);
  EXPECT_EQ(p.EnhancePoints, EnhancePreset(3));
  EXPECT_EQ(p.AlphaPoints, AlphaPreset(0));
  EXPECT_EQ(p.BorderSize, 0);
  EXPECT_EQ(p.CropCellImage, 0);
  EXPECT_EQ(p.MaxRepeatTimes, 400);
  EXPECT_EQ(p.LimitRepeat, 0);
  EXPECT_EQ(p.ColorEnhance, 40);
  EXPECT_EQ(p.OrgMainimageFilename, "/pics/beach.jpg");
  // Best fit of a 1600 x 1200 picture on the A2 page of 2244 x 1584: at full page height the width
  // is 1584 * 1600 / 1200 = 2112.
  EXPECT_EQ((TSize{p.MosaicWidth, p.MosaicHeight}), (TSize{2112, 1584}));
  b.UseAll = true;
  // Ticked, the option switches the repeat limit on and replaces the maximum of 400 by 999, with a
  // minimum of 1.
  p = Applied(TMosaicMode::Beginner, b);
  EXPECT_EQ(p.LimitRepeat, 1);
  EXPECT_EQ(p.MaxRepeatTimes, 999);
  EXPECT_EQ(p.MinRepeatTimes, 1);
  b.UseAll = false;
  EXPECT_EQ(Applied(TMosaicMode::Beginner, b).MaxRepeatTimes, 400);

  // Intermediate: "Monochrome Cell Image" decides, the curves are the
  // program-wide points, the three hidden values are fixed.
  TModeOptions i = TModeOptions::Defaults(TMosaicMode::Intermediate);
  i.MonoCells = false;
  i.EnhancePoints = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}};
  i.AlphaPoints = {{{0, 5}, {0, 5}, {0, 5}, {0, 5}, {0, 6}}};
  p = Applied(TMosaicMode::Intermediate, i);
  EXPECT_EQ(p.MonochromeCells, 0);
  EXPECT_EQ(p.EnhancePoints, i.EnhancePoints);
  EXPECT_EQ(p.AlphaPoints, i.AlphaPoints);
  EXPECT_EQ(p.MaxShapeDiff, 30);
  EXPECT_EQ(p.MaxAvgColorDiff, 40);
  EXPECT_EQ(p.MaxSingleColorDiff, 50);
  EXPECT_EQ(p.MinRepeatRadius, 1);
  EXPECT_EQ(p.MaxRepeatTimes, 20);
  EXPECT_EQ(p.ColorEnhance, 50);
  EXPECT_EQ(p.AlphaMain, 50);
  EXPECT_EQ(p.AlphaPen, 255);

  // Tile: no border, no flips, flat curves, whatever the options say.
  TModeOptions t = TModeOptions::Defaults(TMosaicMode::Tile);
  t.Border = 7;
  t.HFlip = true;
  t.MonoCells = true;
  TSizeControls c;
  p = Applied(TMosaicMode::Tile, t, &c);
  const TCurvePoints flat = {{{0, 5}, {0, 5}, {0, 5}, {0, 5}, {0, 5}}};
  EXPECT_EQ(p.EnhancePoints, flat);
  EXPECT_EQ(p.AlphaPoints, flat);
  EXPECT_EQ(p.BorderSize, 0);
  EXPECT_EQ(p.AllowHFlip, 0);
  EXPECT_EQ(p.MonochromeCells, 0);
  EXPECT_EQ(p.MaxShapeDiff, 40);
  EXPECT_EQ(p.MaxAvgColorDiff, 50);
  EXPECT_EQ(p.MaxSingleColorDiff, 60);
  EXPECT_EQ((TSize{p.MosaicWidth, p.MosaicHeight}), (TSize{1920, 1440}));
  EXPECT_EQ((TSize{p.CellWidth, p.CellHeight}), (TSize{96, 96}));
  // 1920 / 96 = 20 columns by 1440 / 96 = 15 rows. The label lives in the controls, so this call
  // passes `&c`.
  EXPECT_EQ(c.CellCountLabel, "300 cell images will be used to create final mosaic.");
}

TEST(ModeSettings, WithoutMainImageOrShapeTheDefaultsStay) {
  TzbProject07 p;
  TSizeControls c = TSizeControls::Defaults(TMosaicMode::Beginner);
  TModeOptions o = TModeOptions::Defaults(TMosaicMode::Beginner);
  // A value the reset has to overwrite: it must come out as 1 although the empty shape chooses no
  // mask.
  p.MaskIndex = 5;
  // A picture size is given, but the empty path decides that there is no picture. The page is
  // still worked out from the paper.
  ApplySettings(TMosaicMode::Beginner, p, c, o, "", TSize{1600, 1200}, TCellShapeChoice{});
  EXPECT_EQ(p.MainImageLoaded, 0);
  EXPECT_EQ((TSize{p.MosaicWidth, p.MosaicHeight}), (TSize{1024, 1024}));
  EXPECT_EQ(p.MaskIndex, 1);  // SetDefaults
  EXPECT_EQ(c.Page, (TSize{2244, 1584}));
}

TEST(ModeSettings, BriefLinesPerMode) {
  TBriefInput in;
  in.MainImageName = "beach.jpg";
  in.MosaicSize = "2112 x 1584 Pixels";
  in.CellWidth = "48";
  in.CellHeight = "36";
  in.MaskName = "Square";
  in.PatternName = "Plain";
  // Matches the sizes above, 2112 / 48 = 44 columns by 1584 / 36 = 44 rows, but is handed over as
  // a separate value.
  in.CellCount = 1936;
  in.SelectedCount = 205;
  in.CheckedLibraryNames = {"Flowers", "Sea"};
  in.OwnPhotoCount = 5;
  const std::vector<std::string> beginner = ProjectBrief(TMosaicMode::Beginner, in);
  const std::vector<std::string> expected = {
      " New Mosaic Project",
      "================================",
      "  Main Image Source File: beach.jpg",
      "  Mosaic Size: 2112 x 1584 Pixels",
      "================================",
      "  Cell Size: 48 x 36 pixels",
      "  Cell Pattern: Square Plain",
      "  Cell Count: 1936",
      "================================",
      "Total Selected Image Count 205",
      "  Selected Image Libs",
      "    Flowers",
      "    Sea",
      "  User Customized Images 5",
      " ",
      " ",
      "================Render Mode================",
      " You are running Beginner Mode.",
      " All options using default value",
      "================================",
      " If all infomation is correct, you can click <create photo mosaic> button now"};
  EXPECT_EQ(beginner, expected);

  const std::vector<std::string> inter = ProjectBrief(TMosaicMode::Intermediate, in);
  // Must be fatal: the fixed positions 17 and 18 below would read past the end of a shorter list.
  ASSERT_EQ(inter.size(), expected.size());
  EXPECT_EQ(inter[17], " You are running Advanced Mode.");
  EXPECT_EQ(inter[18], " Using custom options to render your mosaic.");

  in.CellWidth = "1";
  in.CellHeight = "1";
  const std::vector<std::string> tile = ProjectBrief(TMosaicMode::Tile, in);
  ASSERT_EQ(tile.size(), expected.size() + 1);
  EXPECT_EQ(tile[5], "  Cell Size: 1 x 1 pixels");
  EXPECT_EQ(std::vector<std::string>(tile.end() - 5, tile.end()),
            (std::vector<std::string>{
                " You are running Tile Mosaic Mode.",
                " This mode will generate a construction plan for your mosaic project",
                " And a mosaic image of your project will be outputed too",
                "================================",
                " If all infomation is correct, you can click <create mosaic> button now"}));
}

TEST(ModeSettings, TextsAndCreateChecks) {
  EXPECT_EQ(SelectedCountText(205), "Selected Photo Count = 205");
  EXPECT_EQ(PhotoCountText(200), "Photo Count = 200");
  EXPECT_EQ(LibraryCountText(120), "Photos in highlited library = 120");
  EXPECT_EQ(MainImageSizeText(TSize{1600, 1200}), "1600 x 1200");
  // Height as a percentage of width: 1200 * 100 / 1600 = 75. A size of 0 x 0 gives 0 instead of a
  // division.
  EXPECT_EQ(MainImageAspectText(TSize{1600, 1200}), "75 / 100");
  EXPECT_EQ(MainImageAspectText(TSize{0, 0}), "0 / 100");

  // The path is cut after its last slash or backslash, so one that already ends there comes back
  // whole and a bare name gives an empty text.
  EXPECT_EQ(ProjectParentFolder("/home/u/Mosaic/"), "/home/u/Mosaic/");
  EXPECT_EQ(ProjectParentFolder("/home/u/Mosaic"), "/home/u/");
  EXPECT_EQ(ProjectParentFolder("D:\\Mosaic"), "D:\\");
  EXPECT_EQ(ProjectParentFolder("Mosaic"), "");

  testing::TempDir dir;
  const auto image = dir.path() / "m.jpg";
  // The result holds a message when creation must stop and is empty when it may go on. Both
  // conditions fail here, as the image is not on disk yet, so the cell images are checked first.
  EXPECT_EQ(CheckCreate(0, image.string())->Text, "You have not load any images for cells");
  EXPECT_EQ(CheckCreate(0, image.string())->Caption, "Caution!");
  EXPECT_TRUE(CheckCreate(3, "").has_value());
  EXPECT_TRUE(CheckCreate(3, image.string()).has_value());  // not on disk
  { std::ofstream(image) << "x"; }
  // The temporary stream above has closed the file by now. Its single byte is no picture, so the
  // check only needs the file to exist.
  EXPECT_FALSE(CheckCreate(3, image.string()).has_value());
}

}  // namespace
}  // namespace zb
