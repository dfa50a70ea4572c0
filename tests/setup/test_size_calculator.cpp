// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/size_calculator.h"

#include <gtest/gtest.h>

#include "imaging/image_files.h"
#include "temp_dir.h"

namespace zb {
namespace {

// One layer of cells at the cell pitch.
TZBPattern SingleLayer() {
  TZBPattern p;
  p.LayerCount = 1;
  p.LayerPatterns[0].Enabled = 1;
  p.LayerPatterns[0].HorzFactor = 1;
  p.LayerPatterns[0].VertFactor = 1;
  return p;
}

// Looks the position up by name because the same paper can sit at different positions in different
// windows. An unknown name fails the test and is printed.
int Paper(TSizeWindow window, const char* name) {
  const int index = FindPaper(window, name);
  EXPECT_GE(index, 0) << name;
  return index;
}

TEST(SizeCalculator, PaperAndPpiLists) {
  EXPECT_EQ(PaperList(TSizeWindow::Beginner).size(), 22u);
  EXPECT_EQ(PaperList(TSizeWindow::Intermediate).size(), 23u);
  EXPECT_EQ(PaperList(TSizeWindow::Tile).size(), 22u);
  // Intermediate has a second separator after 40" x 32": A1 and later move by one.
  const std::tuple<TSizeWindow, const char*, int> cases[] = {
      {TSizeWindow::Beginner, "Letter", 0},      {TSizeWindow::Beginner, "20x16", 4},
      {TSizeWindow::Beginner, "40X32", 9},       {TSizeWindow::Beginner, "a2", 12},
      {TSizeWindow::Beginner, "B4", 19},         {TSizeWindow::Beginner, "Custom", 21},
      {TSizeWindow::Intermediate, "A1", 12},     {TSizeWindow::Intermediate, "B4", 20},
      {TSizeWindow::Intermediate, "custom", 22}, {TSizeWindow::Tile, "Custom", 21},
  };
  // Short names match without regard to case ("a2", "40X32"). Text that names no entry, the empty
  // one included, gives -1 below.
  for (const auto& [window, name, index] : cases) EXPECT_EQ(FindPaper(window, name), index) << name;
  EXPECT_EQ(FindPaper(TSizeWindow::Beginner, "A5"), -1);
  EXPECT_EQ(FindPaper(TSizeWindow::Beginner, ""), -1);

  EXPECT_EQ(DefaultPaperIndex(TSizeWindow::Intermediate), 13);
  EXPECT_EQ(PaperList(TSizeWindow::Intermediate)[13].Text, "A2 (42.0x59.4 cm  16\"1/2 x 23\"3/8)");
  // The separator row counts as a custom entry, so choosing it makes the page come from the custom
  // fields.
  EXPECT_TRUE(PaperList(TSizeWindow::Intermediate)[11].Custom);
  EXPECT_EQ(PaperList(TSizeWindow::Beginner)[3].Text, std::string(32, '-'));
  EXPECT_EQ(PaperList(TSizeWindow::Beginner)[21].Text, "Custom Size (up to 40\" x 40\" )");
  EXPECT_EQ(PaperList(TSizeWindow::Tile)[21].Text, "Custom Size (up to 80\" x 80\" )");

  std::vector<int> ppis;
  for (const TPpiEntry& e : PpiList()) ppis.push_back(e.Ppi);
  EXPECT_EQ(ppis, (std::vector<int>{72, 96, 100, 120, 150, 180, 200}));
  EXPECT_EQ(PpiList()[kDefaultPpiIndex].Text,
            "96  PPI  (Computer Display Resolution -common types)");
  EXPECT_EQ(FindPpi(150), 4);
  EXPECT_EQ(FindPpi(300), -1);
}

TEST(SizeCalculator, PagePixelsFromPaperTable) {
  const std::tuple<const char*, int, bool, TSize> cases[] = {
      {"A2", 96, false, {2244, 1584}},      {"A2", 96, true, {1584, 2244}},
      {"Letter", 72, false, {792, 612}},    {"B4", 72, false, {999, 711}},
      {"Tabloid", 200, true, {2200, 3400}},
  };
  // Pixels are inches times PPI, with the longer side as the width unless portrait is set. A2 is
  // 23 3/8 x 16 1/2 inches, so 23.375 * 96 = 2244 and 16.5 * 96 = 1584; Letter at 72 PPI gives 11
  // * 72 = 792 and 8.5 * 72 = 612.
  for (const auto& [name, ppi, portrait, page] : cases) {
    const TPaperEntry& e =
        PaperList(TSizeWindow::Beginner)[std::size_t(Paper(TSizeWindow::Beginner, name))];
    EXPECT_EQ(PagePixels(ppi, e.Width, e.Height, portrait), page) << name << " " << ppi;
  }
}

TEST(SizeCalculator, FitModes) {
  const std::tuple<TFitMode, TSize, int> cases[] = {
      {TFitMode::BestFit, {2112, 1584}, 0},
      {TFitMode::CropToFill, {2244, 1584}, 1},
      {TFitMode::StretchToFill, {2244, 1584}, 0},
  };
  for (const auto& [mode, mosaic, crop] : cases) {
    // Best fit keeps the picture's 4 : 3 shape inside the page: 1584 * 4 / 3 = 2112. The other two
    // modes take the whole page and differ in the crop flag alone.
    const TMosaicFit fit = FitMosaic(mode, {2244, 1584}, {1600, 1200});
    EXPECT_EQ(fit.Mosaic, mosaic) << int(mode);
    EXPECT_EQ(fit.CropMainImage, crop) << int(mode);
  }
  // A tall picture is bounded by the page height.
  EXPECT_EQ(FitMosaic(TFitMode::BestFit, {2244, 1584}, {1000, 3000}).Mosaic, (TSize{528, 1584}));
}

TEST(SizeCalculator, NumbersAndFormats) {
  const std::pair<const char*, std::optional<double>> parsed[] = {
      {"12", 12.0},          {" -0.5 ", -0.5},        {".5", 0.5},
      {"5.", 5.0},           {"+1e2", 100.0},         {"", std::nullopt},
      {".", std::nullopt},   {"abc", std::nullopt},   {"1,5", std::nullopt},
      {"inf", std::nullopt}, {"1e999", std::nullopt}, {"2x", std::nullopt},
  };
  // Blanks around the number, a sign, an exponent and a missing digit on one side of the point are
  // accepted. A decimal comma, trailing letters, infinity and a value too large for a double are
  // not.
  for (const auto& [text, value] : parsed) EXPECT_EQ(ParseDecimal(text), value) << text;

  const std::tuple<long double, int, const char*> formatted[] = {
      {0.125L, 2, "0.13"},  {4.0L / 3, 2, "1.33"}, {0, 4, "0.0000"},
      {9.999L, 2, "10.00"}, {-0.5L, 2, "-0.50"},   {1, 4, "1.0000"},
      {0.0049L, 2, "0.00"}, {0.006L, 2, "0.01"},   {1024.0L / 96, 2, "10.67"},
  };
  // Halves round away from zero: 0.125 is exact in binary and must give 0.13, where rounding to
  // even would give 0.12. A carry may add a digit, as in 9.999 to 10.00.
  for (const auto& [value, decimals, text] : formatted)
    EXPECT_EQ(FormatFixed(value, decimals), text) << double(value);
}

TEST(SizeCalculator, LabelTexts) {
  EXPECT_EQ(MosaicSizeText({2244, 1584}, false), "2244 x 1584 Pixels");
  // Four bytes a pixel, cut to whole megabytes: 2244 * 1584 * 4 = 14217984 bytes, about 13.56 MB.
  // The page text below keeps two decimals instead.
  EXPECT_EQ(MosaicSizeText({2244, 1584}, true), "2244 x 1584 Pixels   = 13MB");
  EXPECT_EQ(PageMegabytesText({1024, 1024}), "Each Page: 4.00MB");
  EXPECT_EQ(PageInchText(1024, 96), "10.67 inch");
  EXPECT_EQ(PageCmText(1024, 96), "27.09 cm");
  // Partly filled pages count in full: 2244 / 1024 is about 2.2, so 3 across, and 1584 / 1024
  // about 1.5, so 2 down. An exact multiple adds no page.
  EXPECT_EQ(PageCountText(PageCount({2244, 1584}, {1024, 1024})), "Page Count = 3 x 2 = 6");
  EXPECT_EQ(PageCount({2048, 1024}, {1024, 1024}), (TSize{2, 1}));
  // A page width of 0 counts as one page across rather than dividing by zero.
  EXPECT_EQ(PageCount({2244, 1584}, {0, 1024}), (TSize{1, 2}));

  // Cell sizes at 72 and 96 PPI: integer hundredths, trailing zeros dropped.
  const std::tuple<int, int, const char*, const char*> cells[] = {
      {48, 72, "0.66 Inch", "1.69 CM"}, {36, 72, "0.5 Inch", "1.27 CM"},
      {48, 96, "0.5 Inch", "1.27 CM"},  {36, 96, "0.37 Inch", "0.95 CM"},
      {96, 96, "1 Inch", "2.54 CM"},    {0, 96, "0 Inch", "0 CM"},
  };
  for (const auto& [pixels, ppi, inch, cm] : cells) {
    EXPECT_EQ(CellInchText(pixels, ppi), inch) << pixels << "@" << ppi;
    // Centimetres come straight from the pixels, not from the shortened inch text: 48 * 254 / 72 =
    // 169 hundredths gives 1.69, while 0.66 * 2.54 would give 1.67.
    EXPECT_EQ(CellCmText(pixels, ppi), cm) << pixels << "@" << ppi;
  }
}

TEST(SizeCalculator, CustomFields) {
  const std::tuple<const char*, TLengthUnit, const char*> clamps[] = {
      {"50", TLengthUnit::Inch, "40"},   {"40", TLengthUnit::Inch, "40"},
      {"30", TLengthUnit::Inch, "30"},   {"254", TLengthUnit::Cm, "100"},
      {"99.5", TLengthUnit::Cm, "99.5"}, {"", TLengthUnit::Inch, ""},
  };
  // The limit is 40 inches or 100 cm, depending on the unit. Text within it is returned as typed,
  // and an empty field stays empty.
  for (const auto& [text, unit, clamped] : clamps)
    EXPECT_EQ(ClampCustomText(text, unit), clamped) << text;
  EXPECT_THROW(ClampCustomText("abc", TLengthUnit::Inch), TSizeInputError);
  // An empty field counts as 0.01 inch whatever the unit, without conversion from centimetres. At
  // 96 PPI that is 0.96, which is cut to 0 pixels.
  EXPECT_DOUBLE_EQ(CustomInches("", TLengthUnit::Cm), 0.01);
  // 100 / 2.54 * 96 is about 3779.5; pixels are cut, not rounded.
  EXPECT_EQ(PagePixels(96, CustomInches("100", TLengthUnit::Cm), 1, false).Width, 3779);
}

TEST(SizeCalculator, TileFields) {
  const std::tuple<const char*, TTileUnit, const char*> cases[] = {
      {"0.2", TTileUnit::Inch, "0.4"}, {"-3", TTileUnit::Inch, "0.4"},
      {"0.4", TTileUnit::Inch, "0.4"}, {"1.5", TTileUnit::Inch, "1.5"},
      {"abc", TTileUnit::Inch, "1"},   {"5", TTileUnit::Mm, "10"},
      {"abc", TTileUnit::Mm, "10"},    {"25", TTileUnit::Mm, "25"},
  };
  // Too small a number is raised to 0.4 inch or 10 mm. Text that is no number becomes 1 inch or 10
  // mm.
  for (const auto& [text, unit, normal] : cases)
    EXPECT_EQ(NormalizeTileText(text, unit), normal) << text;
  // The comparison is by text, not by value: these three can be the beginning of an entry such as
  // 0.5, while "0.0" and "00" go on to be normalized.
  for (const char* text : {"", "0", "0."}) EXPECT_TRUE(TileTextStops(text)) << text;
  for (const char* text : {"0.0", "00", "abc"}) EXPECT_FALSE(TileTextStops(text)) << text;
}

// A mode window's calculator on a fresh project.
struct Window {
  explicit Window(TSizeWindow w) : controls(TSizeControls::Defaults(w)) {}
  TzbProject07 project;
  TSizeControls controls;
  TZBPattern pattern = SingleLayer();
  // Sets the loaded flag from the width, so the default argument stands for a project without a
  // picture. The result is false when an empty field stops the recomputation.
  bool Size(TSize main = {}) {
    project.MainImageLoaded = main.Width > 0;
    return RecomputeSize(project, controls, main, pattern);
  }
};

TEST(SizeCalculator, SizeWithoutMainImageKeepsMosaic) {
  Window w(TSizeWindow::Beginner);
  ASSERT_TRUE(w.Size());
  EXPECT_EQ(w.project.Ppi, 96);
  EXPECT_EQ(w.controls.Page, (TSize{2244, 1584}));
  EXPECT_EQ(w.controls.MosaicSizeLabel, "1024 x 1024 Pixels");
  // The page size stored in the project follows the mosaic when there is a single page, not the
  // paper size in `controls.Page`.
  EXPECT_EQ(w.project.PageWidth, 1024);
  EXPECT_EQ(w.project.PageHeight, 1024);
  EXPECT_FALSE(w.controls.CustomFieldsEnabled);
  // Then the cell recomputation: 48 x 36 at 96 PPI on 1024 x 1024.
  EXPECT_EQ(w.project.CellWidth, 48);
  EXPECT_EQ(w.project.CellHeight, 36);
  EXPECT_EQ(w.controls.CellWidthInchLabel, "0.5 Inch");
  EXPECT_EQ(w.controls.CellHeightCmLabel, "0.95 CM");
  EXPECT_EQ(w.controls.CellAspectLabel, "Cell Aspect Ratio = 1.33");
  // 1024 / 48 = 21 columns by 1024 / 36 = 28 rows; cut-off cells at the edges are not counted.
  EXPECT_EQ(w.controls.CellCountLabel, "588 cell images will be used to create final mosaic.");
}

TEST(SizeCalculator, SizeWithMainImageByFitMode) {
  const std::tuple<TFitMode, TSize, int> cases[] = {
      {TFitMode::BestFit, {2112, 1584}, 0},
      {TFitMode::CropToFill, {2244, 1584}, 1},
      {TFitMode::StretchToFill, {2244, 1584}, 0},
  };
  for (const auto& [mode, mosaic, crop] : cases) {
    Window w(TSizeWindow::Beginner);
    // Starts at 1 so that the two modes expecting 0 prove that the flag is cleared, not just left
    // alone.
    w.project.CropMainImage = 1;
    w.controls.Fit = mode;
    ASSERT_TRUE(w.Size({1600, 1200}));
    EXPECT_EQ((TSize{w.project.MosaicWidth, w.project.MosaicHeight}), mosaic);
    EXPECT_EQ((TSize{w.project.PageWidth, w.project.PageHeight}), mosaic);
    EXPECT_EQ(w.project.CropMainImage, crop);
    EXPECT_EQ(w.controls.MosaicSizeLabel, MosaicSizeText(mosaic, false));
  }
}

TEST(SizeCalculator, CustomAndSeparatorEntries) {
  struct Case {
    TSizeWindow window;
    int paper;  // -1: the window's default
    const char *width, *height;
    TLengthUnit unit;
    const char *clampedWidth, *clampedHeight;
    TSize page;
  };
  const Case cases[] = {
      {TSizeWindow::Beginner, 21, "50", "30", TLengthUnit::Inch, "40", "30", {3840, 2880}},
      {TSizeWindow::Beginner, 3, "10", "20", TLengthUnit::Inch, "10", "20", {1920, 960}},
      {TSizeWindow::Intermediate, 11, "10", "5", TLengthUnit::Inch, "10", "5", {960, 480}},
      {TSizeWindow::Tile, -1, "254", "254", TLengthUnit::Cm, "100", "100", {3779, 3779}},
      {TSizeWindow::Beginner, 21, "", "10", TLengthUnit::Inch, "", "10", {960, 0}},
  };
  for (const Case& c : cases) {
    Window w(c.window);
    if (c.paper >= 0) w.controls.PaperIndex = c.paper;
    w.controls.CustomWidth = c.width;
    w.controls.CustomHeight = c.height;
    w.controls.CustomUnit = c.unit;
    ASSERT_TRUE(w.Size());
    EXPECT_TRUE(w.controls.CustomFieldsEnabled);
    EXPECT_EQ(w.controls.CustomWidth, c.clampedWidth);
    EXPECT_EQ(w.controls.CustomHeight, c.clampedHeight);
    // The longer side becomes the width, so 10 x 20 inches gives 1920 x 960. An empty width beside
    // 10 inches gives 960 x 0.
    EXPECT_EQ(w.controls.Page, c.page) << c.width << " x " << c.height;
  }

  // A sized entry still clamps the custom fields.
  Window sized(TSizeWindow::Beginner);
  sized.controls.CustomWidth = "70";
  ASSERT_TRUE(sized.Size());
  EXPECT_EQ(sized.controls.CustomWidth, "40");
  EXPECT_EQ(sized.controls.Page, (TSize{2244, 1584}));
}

TEST(SizeCalculator, NonNumericCustomFieldStopsTheRecomputation) {
  Window w(TSizeWindow::Beginner);
  w.controls.CustomWidth = "50";
  w.controls.CustomHeight = "2x";
  // This entry would set 200 PPI. Width is clamped before the height "2x" throws, but the project
  // must keep its initial 72, showing that the PPI is stored only after both fields have been
  // read.
  w.controls.PpiIndex = 6;
  EXPECT_THROW(w.Size({1600, 1200}), TSizeInputError);
  EXPECT_EQ(w.controls.CustomWidth, "40");  // clamped before the error
  EXPECT_EQ(w.project.Ppi, 72);             // later steps not run
  EXPECT_EQ(w.project.MosaicWidth, 1024);
  EXPECT_EQ(w.project.CellHeight, 48);
}

TEST(SizeCalculator, IntermediatePages) {
  Window w(TSizeWindow::Intermediate);
  w.controls.Fit = TFitMode::StretchToFill;
  ASSERT_TRUE(w.Size({1600, 1200}));
  EXPECT_EQ(w.controls.MosaicSizeLabel, "2244 x 1584 Pixels   = 13MB");
  EXPECT_EQ(w.controls.PageCountLabel, "Page Count = 1 x 1 = 1");
  // The page labels describe the 1024 x 1024 page fields even while Multipage is off: 1024 * 1024
  // * 4 bytes are 4.00 MB.
  EXPECT_EQ(w.controls.PageSizeLabel, "Each Page: 4.00MB");
  EXPECT_EQ(w.controls.PageWidthInchLabel, "10.67 inch");
  EXPECT_EQ(w.controls.PageHeightCmLabel, "27.09 cm");

  w.controls.Multipage = true;
  ASSERT_TRUE(w.Size({1600, 1200}));
  EXPECT_EQ(w.project.PageWidth, 1024);
  EXPECT_EQ(w.project.PageHeight, 1024);
  EXPECT_EQ(w.controls.PageCountLabel, "Page Count = 3 x 2 = 6");

  // An empty page field stops everything, clamps included.
  w.controls.PageHeightPixels.reset();
  w.controls.CustomWidth = "70";
  // Would bring 72 PPI if the recomputation got that far; the 96 checked below is left from the
  // run before.
  w.controls.PpiIndex = 0;
  EXPECT_FALSE(w.Size({1600, 1200}));
  EXPECT_EQ(w.controls.CustomWidth, "70");
  EXPECT_EQ(w.project.Ppi, 96);
}

TEST(SizeCalculator, CellRecomputation) {
  Window w(TSizeWindow::Beginner);
  w.controls.PpiIndex = 0;
  w.controls.Fit = TFitMode::StretchToFill;
  ASSERT_TRUE(w.Size({1600, 1200}));  // A2 at 72 PPI: 1683 x 1188
  EXPECT_EQ(w.controls.CellWidthInchLabel, "0.66 Inch");
  EXPECT_EQ(w.controls.CellHeightInchLabel, "0.5 Inch");
  EXPECT_EQ(w.controls.CellWidthCmLabel, "1.69 CM");
  EXPECT_EQ(w.controls.CellHeightCmLabel, "1.27 CM");
  EXPECT_EQ(w.controls.CellAspectLabel, "Cell Aspect Ratio = 1.33");
  // 1683 / 48 = 35 columns by 1188 / 36 = 33 rows, 1155 cells.
  EXPECT_EQ(w.controls.CellCountLabel, CellCountText(std::int64_t(1683 / 48) * (1188 / 36)));

  w.controls.CellHeightPixels = 0;  // aspect 0, a count of 0 rather than a division
  EXPECT_TRUE(RecomputeCells(w.project, w.controls, w.pattern));
  EXPECT_EQ(w.controls.CellAspectLabel, "Cell Aspect Ratio = 0.00");
  EXPECT_EQ(w.controls.CellCountLabel, CellCountText(0));

  w.controls.CellWidthPixels.reset();
  // Differs from both the default and the control's value, so any write before the early return
  // would show.
  w.project.CellWidth = 7;
  EXPECT_FALSE(RecomputeCells(w.project, w.controls, w.pattern));
  EXPECT_EQ(w.project.CellWidth, 7);
}

TEST(SizeCalculator, TileRecomputation) {
  struct Case {
    const char *width, *height;
    TTileUnit unit;
    const char *normalWidth, *normalHeight;
    TSize cell;
    const char* aspect;
  };
  const Case cases[] = {
      {"1", "1", TTileUnit::Inch, "1", "1", {96, 96}, "Cell Aspect Ratio = 1.0000"},
      {"0.2", "1", TTileUnit::Inch, "0.4", "1", {38, 96}, "Cell Aspect Ratio = 0.3958"},
      {"5", "20", TTileUnit::Mm, "10", "20", {37, 75}, "Cell Aspect Ratio = 0.4933"},
      {"abc", "1", TTileUnit::Inch, "1", "1", {96, 96}, "Cell Aspect Ratio = 1.0000"},
      // Whole inches in millimetres give whole inches in pixels.
      {"25.4", "12.7", TTileUnit::Mm, "25.4", "12.7", {96, 48}, "Cell Aspect Ratio = 2.0000"},
      {"50.8", "101.6", TTileUnit::Mm, "50.8", "101.6", {192, 384}, "Cell Aspect Ratio = 0.5000"},
      {"139.7", "10", TTileUnit::Mm, "139.7", "10", {528, 37}, "Cell Aspect Ratio = 14.2703"},
  };
  for (const Case& c : cases) {
    Window w(TSizeWindow::Tile);
    w.controls.TileWidth = c.width;
    w.controls.TileHeight = c.height;
    w.controls.TileUnit = c.unit;
    ASSERT_TRUE(w.Size());
    EXPECT_EQ(w.project.Ppi, 96);
    EXPECT_EQ(w.controls.TileWidth, c.normalWidth);
    EXPECT_EQ(w.controls.TileHeight, c.normalHeight);
    // Sizes are cut to whole pixels: 10 mm is 37.8, so 37, and 20 mm is 75.6, so 75. Because of
    // the cut, a conversion that lands just below a whole number loses a pixel; 139.7 mm is
    // exactly 5.5 inches and has to give 528, not 527.
    EXPECT_EQ((TSize{w.project.CellWidth, w.project.CellHeight}), c.cell) << c.width;
    EXPECT_EQ(w.controls.TileWidthPixelsLabel, std::to_string(c.cell.Width));
    // The ratio comes from the cut pixel sizes, not the typed lengths: 10 x 20 mm gives 37 / 75 =
    // 0.4933, not 0.5.
    EXPECT_EQ(w.controls.CellAspectLabel, c.aspect);
    EXPECT_EQ(w.controls.CellCountLabel,
              CellCountText(std::int64_t(1024 / c.cell.Width) * (1024 / c.cell.Height)));
  }

  // A stopping text leaves everything, the other field included.
  Window w(TSizeWindow::Tile);
  // On its own this would be normalized to "1". It stays because the height "0." stops the call
  // before either field is rewritten.
  w.controls.TileWidth = "abc";
  w.controls.TileHeight = "0.";
  w.project.CellWidth = 5;
  EXPECT_FALSE(RecomputeTiles(w.project, w.controls, w.pattern));
  EXPECT_EQ(w.controls.TileWidth, "abc");
  EXPECT_EQ(w.project.CellWidth, 5);
  EXPECT_EQ(w.controls.CellAspectLabel, "Tile Aspect Ratio = 0");
}

TEST(SizeCalculator, PagePreview) {
  const TColor32 grey = Color32(128, 128, 128), white = Color32(255, 255, 255);
  const TColor32 red = Color32(255, 0, 0), black = Color32(0, 0, 0);
  const TColor32 blue = Color32(10, 20, 200);
  zb::testing::TempDir dir;
  // Saved as BMP, which keeps the colour exact for the pixel comparisons below.
  SaveBitmap32(TBitmap32(160, 120, blue), dir / "main.bmp");

  // Page only: A2 landscape in 369 x 257 is 364 x 257, centred by halves.
  Window w(TSizeWindow::Beginner);
  TBitmap32 preview(369, 257);
  ASSERT_TRUE(RecomputeSize(w.project, w.controls, {}, w.pattern, &preview));
  // The checks come in pairs on either side of an edge: the white page covers columns 2 to 366,
  // with grey at 1 and 367.
  EXPECT_EQ(preview.Pixel(1, 128), grey);
  EXPECT_EQ(preview.Pixel(2, 128), white);
  EXPECT_EQ(preview.Pixel(366, 0), white);
  EXPECT_EQ(preview.Pixel(367, 128), grey);
  EXPECT_EQ(preview.Pixel(184, 128), white);

  // Best fit of a 4 : 3 picture: mosaic 2112 x 1584 shown as 342 x 257 in
  // the rectangle (13, 0)-(356, 257); its last column stays outline.
  w.project.MainimageFilename = (dir / "main.bmp").string();
  w.project.MainImageLoaded = 1;
  // The preview is drawn over again on the same bitmap. The shown width is 2112 * 257 / 1584 =
  // 342.7, cut to 342, which fills columns 13 to 354.
  ASSERT_TRUE(RecomputeSize(w.project, w.controls, {160, 120}, w.pattern, &preview));
  EXPECT_EQ(preview.Pixel(12, 128), white);
  EXPECT_EQ(preview.Pixel(13, 128), blue);
  EXPECT_EQ(preview.Pixel(354, 200), blue);
  EXPECT_EQ(preview.Pixel(355, 128), black);
  EXPECT_EQ(preview.Pixel(356, 128), white);

  // Without the file the red rectangle stays.
  w.project.MainimageFilename = (dir / "missing.bmp").string();
  ASSERT_TRUE(RecomputeSize(w.project, w.controls, {160, 120}, w.pattern, &preview));
  // A missing picture file does not make the call fail. The black outline now shows at column 13
  // too, where the picture had covered it.
  EXPECT_EQ(preview.Pixel(184, 128), red);
  EXPECT_EQ(preview.Pixel(13, 128), black);
}

}  // namespace
}  // namespace zb
