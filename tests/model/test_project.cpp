// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "model/oozbfunction2007.h"

namespace zb {
namespace {

// Checks a mosaic project's settings, tone curves, cell grids and limits in memory, without
// project files. A TzbProject07 starts from its defaults; the tests then change a few fields and
// compare what the project derives from them. Cell counts come from canvas size, cell size and the
// pattern's layer factors, and they in turn set how many pixels the main image needs and whether
// the layers may be built. Expected numbers are worked out by hand from the rounding rules, so a
// change from truncation to rounding shows up here.
TEST(Project, NewObjectHasDefaultsAndEmptyLayers) {
  TzbProject07 p;
  EXPECT_EQ(p.ProjectStage, 0);
  EXPECT_EQ(p.MosaicWidth, 1024);
  EXPECT_EQ(p.MosaicHeight, 1024);
  EXPECT_EQ(p.CellWidth, 48);
  EXPECT_EQ(p.CellHeight, 48);
  EXPECT_EQ(p.Ppi, 72);
  EXPECT_EQ(p.BorderColor, 0xFFFFFFu);
  EXPECT_EQ(p.CropCellImage, 1);
  EXPECT_EQ(p.ColorEnhance, 40);
  EXPECT_EQ(p.AlphaMain, 70);
  EXPECT_EQ(p.AlphaPen, 255);
  EXPECT_EQ(p.StretchFilter, 4);
  EXPECT_EQ(p.RandomLevel, 4);
  EXPECT_EQ(p.MaxAvgColorDiff, 50);
  EXPECT_EQ(p.MaxSingleColorDiff, 60);
  EXPECT_EQ(p.MaxShapeDiff, 40);
  EXPECT_EQ(p.MaxRepeatTimes, 400);
  EXPECT_EQ(p.MaskIndex, 1);
  EXPECT_EQ(p.PatternIndex, 1);
  EXPECT_EQ(p.MainImageBackground, 1);
  EXPECT_EQ(p.BackgroundColor, 0u);
  EXPECT_EQ(p.EnhancePoints[1], (TCurvePoint{50, 190}));
  EXPECT_EQ(p.AlphaPoints[4], (TCurvePoint{120, 75}));
  for (int k = 1; k <= kLayerCount; ++k) {
    EXPECT_EQ(p.Layer(k).CellCount, 0);
    EXPECT_TRUE(p.Layer(k).Cells.empty());
    EXPECT_EQ(p.Layer(k).Enabled, 0);
  }
}

// SetDefaults is a partial reset: page size and project path survive, while the main image name is
// cleared and the mosaic size returns to 1024.
TEST(Project, SetDefaultsKeepsOtherFields) {
  TzbProject07 p;
  p.PageWidth = 700;
  p.Projectpath = "/tmp/x";
  p.MainimageFilename = "/tmp/x/mainimage.jpg";
  p.MosaicWidth = 5;
  p.SetDefaults();
  EXPECT_EQ(p.PageWidth, 700);
  EXPECT_EQ(p.Projectpath, "/tmp/x");
  EXPECT_EQ(p.MainimageFilename, "");
  EXPECT_EQ(p.MosaicWidth, 1024);
}

// Between two points the curve is a straight line with the fraction dropped, and outside the first
// and last point it is flat. At 15, between (10, 255) and (50, 190), it gives 255 - 65 x 5 / 40 =
// 246.875, stored as 246.
TEST(Project, DefaultCurves) {
  TzbProject07 p;
  p.BuildCurves();
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(p.EnhanceCurve[i], 255) << i;
  EXPECT_EQ(p.EnhanceCurve[15], 246);
  EXPECT_EQ(p.EnhanceCurve[30], 222);
  EXPECT_EQ(p.EnhanceCurve[50], 190);
  EXPECT_EQ(p.EnhanceCurve[100], 150);
  EXPECT_EQ(p.EnhanceCurve[150], 120);
  for (int i = 200; i <= 255; ++i) EXPECT_EQ(p.EnhanceCurve[i], 100) << i;
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(p.AlphaCurve[i], 0) << i;
  for (int i = 120; i <= 255; ++i) EXPECT_EQ(p.AlphaCurve[i], 75) << i;
}

TEST(Project, CurvePointsAreSortedInPlaceAndClamped) {
  TzbProject07 a, b;
  // The default points in another order. Building must sort them first, and the sorted order stays
  // in the project, so the points compare equal as well as the tables.
  b.EnhancePoints = {{{150, 120}, {10, 255}, {200, 100}, {100, 150}, {50, 190}}};
  a.BuildCurves();
  b.BuildCurves();
  EXPECT_EQ(a.EnhanceCurve, b.EnhanceCurve);
  EXPECT_EQ(a.EnhancePoints, b.EnhancePoints);

  // Five points at one x leave no width to interpolate over; the table must still be filled, with
  // no division by zero.
  TCurvePoints same = {{{0, 5}, {0, 5}, {0, 5}, {0, 5}, {0, 5}}};
  TCurveTable table{};
  BuildCurveTable(same, table);
  for (int v : table) EXPECT_EQ(v, 5);

  // Out of range coordinates are clamped to 0..255 and written back: (-40, 300) becomes (0, 255)
  // and, after sorting, (400, 20) ends up last as (255, 20).
  TCurvePoints wild = {{{-40, 300}, {100, -7}, {400, 20}, {50, 50}, {60, 60}}};
  BuildCurveTable(wild, table);
  EXPECT_EQ(wild[0], (TCurvePoint{0, 255}));
  EXPECT_EQ(wild[4], (TCurvePoint{255, 20}));
  for (int v : table) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 255);
  }
  EXPECT_EQ(table[0], 255);
  EXPECT_EQ(table[255], 20);
}

TEST(Project, AssignSettingsCopiesSettingsOnly) {
  TzbProject07 src, dst;
  src.Projectpath = "/p";
  src.Projectname = "p";
  src.MosaicWidth = 2000;
  src.PageHeight = 333;
  src.MaxShapeDiff = 7;
  src.AllowVFlip = 1;
  src.JpegQuality = 3;
  src.BuildCurves();  // sorts the points in place
  src.AlphaPoints[2] = {1, 2};
  src.Pattern.PatternName = "from source";
  dst.Pattern.PatternName = "kept";
  // A marker no built curve would give at 0. It must survive, because AssignSettings copies the
  // curve points but neither the tables, the pattern nor the layers; the receiver has to build its
  // own.
  dst.EnhanceCurve.fill(9);
  dst.Layer(2).CellCount = 4;
  dst.AssignSettings(src);
  EXPECT_EQ(dst.Projectpath, "/p");
  EXPECT_EQ(dst.Projectname, "p");
  EXPECT_EQ(dst.MosaicWidth, 2000);
  EXPECT_EQ(dst.PageHeight, 333);
  EXPECT_EQ(dst.MaxShapeDiff, 7);
  EXPECT_EQ(dst.AllowVFlip, 1);
  EXPECT_EQ(dst.JpegQuality, 3);
  EXPECT_EQ(dst.AlphaPoints[2], (TCurvePoint{1, 2}));
  EXPECT_EQ(dst.Pattern.PatternName, "kept");
  EXPECT_EQ(dst.EnhanceCurve[0], 9);
  EXPECT_EQ(dst.Layer(2).CellCount, 4);
}

// Builds a pattern with one enabled layer per pair of horizontal and vertical factors. The index
// is not checked, so the list must fit into LayerPatterns.
TZBPattern PatternOf(std::initializer_list<std::array<double, 2>> factors) {
  TZBPattern p;
  std::size_t k = 0;
  for (const auto& f : factors) {
    p.LayerPatterns[k].Enabled = 1;
    p.LayerPatterns[k].HorzFactor = f[0];
    p.LayerPatterns[k].VertFactor = f[1];
    ++k;
  }
  p.LayerCount = std::int32_t(k);
  return p;
}

TEST(Project, CountPatternCells) {
  TzbProject07 p;  // 1024 x 1024 canvas, 48 x 48 cells
  // Each layer adds (width / pitch) x (height / pitch) in whole numbers, the pitch being cell size
  // times factor, truncated. With factor 0.5 the pitch is 24, 1024 / 24 gives 42, and 42 x 42 =
  // 1764.
  struct Case {
    TZBPattern pattern;
    std::int64_t cells;
  } cases[] = {
      {PatternOf({{1.0, 1.0}}), 441},
      {PatternOf({{0.5, 0.5}}), 1764},
      {PatternOf({{1.0, 1.0}, {1.0, 1.0}}), 882},
      {PatternOf({{1.0, 2.0}}), 21 * 10},
      {PatternOf({{0.01, 1.0}}), 0},           // pitch truncates to 0: no cells
      {PatternOf({{0.01, 1.0}, {1.0, 1.0}}), 441},
      {TZBPattern{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(p.CountPatternCells(c.pattern), c.cells);

  // The pitch is formed in extended precision: 10 x 0.7 truncates to 6.
  EXPECT_EQ(LayerStep(10, 0.7), 6);
  EXPECT_EQ(LayerOffset(48, -0.5), -24);
  TzbProject07 small;
  small.CellWidth = small.CellHeight = 10;
  // The count must use the same pitch as LayerStep: 170 x 102 = 17340 cells. A pitch of 7 would
  // give only 146 columns.
  EXPECT_EQ(small.CountPatternCells(PatternOf({{0.7, 1.0}})), (1024 / 6) * (1024 / 10));

  TZBPattern disabled = PatternOf({{1.0, 1.0}});
  disabled.LayerPatterns[0].Enabled = 0;
  EXPECT_EQ(p.CountPatternCells(disabled), 0);
}

TEST(Project, EnsureMainImageResolution) {
  TzbProject07 p;
  p.MosaicWidth = 48 * 25;  // 25 x 20 = 500 cells
  p.MosaicHeight = 48 * 20;
  p.Pattern = PatternOf({{1.0, 1.0}});

  TBitmap32 small(100, 100, Color32(10, 20, 30));
  p.EnsureMainImageResolution(small);
  EXPECT_EQ(small.Width(), 320);  // s = 32000 / 10000 = 3.2 on both sides
  EXPECT_EQ(small.Height(), 320);
  EXPECT_EQ(small.Pixel(200, 100), Color32(10, 20, 30));

  // 200 x 160 is exactly the 32000 pixels that 500 cells need at 64 each, so the size must not
  // change.
  TBitmap32 large(200, 160, Color32(1, 2, 3));
  p.EnsureMainImageResolution(large);
  EXPECT_EQ(large.Width(), 200);
  EXPECT_EQ(large.Height(), 160);

  TBitmap32 empty;
  p.EnsureMainImageResolution(empty);
  EXPECT_TRUE(empty.Empty());
}

// Enlarging both sides by s multiplies the pixels by s^2: for a tiny main
// image that would be gigabytes. Such an image is enlarged to 64 pixels per
// cell instead, within kMaxMainImagePixels, and the log says so.
TEST(Project, MainImageEnlargementIsCapped) {
  TzbProject07 p;
  p.MosaicWidth = 48 * 280;  // 280 x 208 = 58240 cells
  p.MosaicHeight = 48 * 208;
  p.Pattern = PatternOf({{1.0, 1.0}});
  ASSERT_EQ(p.CountPatternCells(p.Pattern), 58240);
  // The cells need 58240 x 64 = 3727360 pixels. Uncapped, each side grows by that number over the
  // image's pixels; capped, the area itself is brought to that number and the shape is kept. A row
  // with height 0 leaves the exact size unchecked.
  const struct Case {
    int width, height;
    bool capped;
    int newWidth, newHeight;
  } cases[] = {
      {1, 1, true, 1931, 1931},            // sqrt(58240 x 64) = 1930.6, rounded up
      {4, 1, true, 3862, 966},             // four times as wide, same pixels
      {1000, 1, true, 61053, 62},          // a thin line
      {2000, 1500, false, 0, 0},           // enough already
      {1000, 1000, false, 3727, 3727},     // s = 3.73: 13.9 MP, within the cap
  };
  for (const Case& c : cases) {
    const TMainImageEnlargement r = p.MainImageTargetSize(c.width, c.height);
    EXPECT_EQ(r.Capped, c.capped) << c.width << " x " << c.height;
    EXPECT_LE(std::int64_t(r.Width) * r.Height, kMaxMainImagePixels);
    if (c.capped) {
      // The lower bound allows 3 percent for rounding the sides.
      EXPECT_GE(std::int64_t(r.Width) * r.Height, std::int64_t(58240) * 64 * 97 / 100);
      EXPECT_NE(r.LogLine().find("capped at 64 pixels per cell"), std::string::npos);
    } else {
      EXPECT_EQ(r.LogLine(), "");
    }
    if (c.newHeight > 0) {
      EXPECT_EQ(r.Width, c.newWidth) << c.width << " x " << c.height;
      EXPECT_EQ(r.Height, c.newHeight) << c.width << " x " << c.height;
    }
  }
  TBitmap32 tiny(1, 1, Color32(200, 100, 50));
  const TMainImageEnlargement r = p.EnsureMainImageResolution(tiny);
  EXPECT_TRUE(r.Capped);
  EXPECT_EQ(tiny.Width(), 1931);
  EXPECT_EQ(tiny.Pixel(1000, 1000), Color32(200, 100, 50));
  // The layer build enlarges again only when short of 64 pixels per cell:
  // the capped size is not.
  EXPECT_FALSE(p.EnsureMainImageResolution(tiny).Enlarged);
  EXPECT_EQ(tiny.Width(), 1931);
}

// A pattern that would give more cells than a project can hold is refused
// before any grid is built.
TEST(Project, TooManyCellsAreRefused) {
  TzbProject07 p;
  p.MosaicWidth = p.MosaicHeight = 16000;
  p.CellWidth = p.CellHeight = 8;  // 2000 x 2000 = 4 million cells
  p.Pattern = PatternOf({{1.0, 1.0}});
  // The image is far too small for this many cells, so its unchanged width afterwards shows that
  // the refusal comes before any enlargement.
  TBitmap32 main(16, 16);
  try {
    p.BuildLayers(main, NoProgress());
    ADD_FAILURE() << "built";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("4000000 cells"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(p.Layer(1).Cells.empty());
  EXPECT_EQ(main.Width(), 16);
}

TEST(Layer, CellRecordDefaults) {
  TLayerCell cell;
  EXPECT_EQ(cell.PhotoIndex, -1);
  EXPECT_EQ(cell.Placed, 0);
  TZBLayer layer;
  layer.Cells.resize(3);
  layer.CellCount = 3;
  layer.StepX = 12;
  // Clearing drops the cells and their count together but leaves the layer's geometry, here StepX,
  // alone.
  layer.ClearLayer();
  EXPECT_EQ(layer.CellCount, 0);
  EXPECT_TRUE(layer.Cells.empty());
  EXPECT_EQ(layer.StepX, 12);
}

// Pages: at least 64 pixels a side (the mosaic's side when it is shorter)
// and at most 4096 page files; a page size below 1 is one page.
TEST(Project, PageSizesAreBounded) {
  TzbProject07 p;
  p.SetDefaults();
  p.MosaicWidth = 30000;
  p.MosaicHeight = 8000;
  p.CellWidth = p.CellHeight = 100;
  // Sets a page size and returns the complaint, empty when the settings are sound. Partly filled
  // pages count: at width 468, 30000 / 468 needs 65 columns, times 64 rows makes 4160.
  const auto problem = [&](int w, int h) {
    p.PageWidth = w;
    p.PageHeight = h;
    return p.SettingsProblem();
  };
  EXPECT_EQ(problem(0, 0), "");
  EXPECT_EQ(problem(30000, 8000), "");
  EXPECT_EQ(problem(469, 126), "");  // 64 x 64 = 4096 pages
  EXPECT_EQ(problem(468, 126), "pages of 468 x 126 pixels make 4160 page files, more than 4096");
  EXPECT_EQ(problem(64, 64), "pages of 64 x 64 pixels make 58625 page files, more than 4096");
  EXPECT_EQ(problem(63, 8000), "PageWidth 63 is outside 64..30000");
  // A mosaic narrower than 64 pixels may have pages as narrow as itself.
  p.MosaicWidth = 40;
  // The cell must shrink too, since 100 would be wider than the mosaic.
  p.CellWidth = 10;
  EXPECT_EQ(problem(40, 200), "");
  EXPECT_EQ(problem(39, 200), "PageWidth 39 is outside 40..30000");
}

}  // namespace
}  // namespace zb
