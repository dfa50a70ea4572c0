// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "../imaging/random_bitmap.h"
#include "library/signature.h"
#include "model/oozbfunction2007.h"

namespace zb {
namespace {

TLayerPattern LayerOf(double hf, double vf, double ho = 0, double vo = 0) {
  TLayerPattern l;
  l.Enabled = 1;
  l.HorzFactor = hf;
  l.VertFactor = vf;
  l.HorzOffset = ho;
  l.VertOffset = vo;
  return l;
}

TEST(Layers, GridsOnA1024Canvas) {
  struct Case {
    TLayerPattern pattern;
    int columns, rows, stepX, offsetX;
    TRect last;
  } cases[] = {
      {LayerOf(1, 1), 21, 21, 48, 0, TRect{960, 960, 1008, 1008}},
      {LayerOf(0.5, 0.5), 42, 42, 24, 0, TRect{984, 984, 1032, 1032}},
      {LayerOf(1, 1, 0.5, 0), 21, 21, 48, 24, TRect{984, 960, 1032, 1008}},
      {LayerOf(1, 1, -0.5, -0.25), 21, 21, 48, -24, TRect{936, 948, 984, 996}},
      {LayerOf(0.01, 1), 0, 0, 0, 0, TRect{}},
  };
  TBitmap32 main(64, 64, Color32(100, 150, 200));
  for (const Case& c : cases) {
    TZBLayer layer;
    layer.BuildLayer(c.pattern, 1024, 1024, 48, 48, main, NoProgress());
    EXPECT_EQ(layer.Columns, c.columns);
    EXPECT_EQ(layer.Rows, c.rows);
    EXPECT_EQ(layer.CellCount, c.columns * c.rows);
    ASSERT_EQ(int(layer.Cells.size()), layer.CellCount);
    EXPECT_EQ(layer.StepX, c.stepX);
    EXPECT_EQ(layer.OffsetX, c.offsetX);
    if (layer.CellCount == 0) continue;
    const TLayerCell& last = layer.Cells.back();
    EXPECT_EQ(last.Rect, c.last);
    EXPECT_EQ(last.PhotoIndex, -1);
    EXPECT_EQ(last.Placed, 0);
    EXPECT_EQ(last.Priority, 1);
    EXPECT_EQ(last.Reserved464, 9);
    std::int32_t raw = 0;
    std::memcpy(&raw, reinterpret_cast<const char*>(&last) + 464, 4);
    EXPECT_EQ(raw, 9);
    if (c.offsetX >= 0) {  // the first cell lies wholly inside the canvas
      EXPECT_EQ(layer.Cells[0].Signature,
                ComputeSignature(TBitmap32(1, 1, Color32(100, 150, 200))));
    }
  }
}

TEST(Layers, CellsBeyondTheCanvasAreBlackOutside) {
  TBitmap32 main(64, 64, Color32(255, 255, 255));
  TZBLayer layer;
  layer.BuildLayer(LayerOf(0.5, 0.5), 1024, 1024, 48, 48, main, NoProgress());
  // The last column reaches 1032: its right 8 of 48 pixels are black.
  const ColorSignature& s = layer.Cells[41].Signature;
  EXPECT_EQ(PackedR(s[22 + 7]), 0);    // rightmost 8 x 8 block: 6 px of 48 per block
  EXPECT_EQ(PackedR(s[22 + 0]), 255);  // leftmost block inside
}

// The signature under a cell as first defined: the main image made opaque
// and drawn with the Spline filter onto a black picture of the cell's size.
ColorSignature PlainRegionSignature(const TRect& rect, const TBitmap32& main, int mw, int mh) {
  TBitmap32 image(main);
  image.SetAlpha(255);
  image.DrawMode = TDrawMode::Blend;
  image.StretchFilter = TStretchFilter::Spline;
  TBitmap32 region(rect.Width(), rect.Height(), 0);
  const TRect c{std::clamp(rect.Left, 0, mw), std::clamp(rect.Top, 0, mh), std::clamp(rect.Right, 0, mw),
                std::clamp(rect.Bottom, 0, mh)};
  const std::int64_t W = image.Width(), H = image.Height();
  region.Draw(TRect{c.Left - rect.Left, c.Top - rect.Top, c.Right - rect.Left, c.Bottom - rect.Top},
              TRect{std::int32_t(W * c.Left / mw), std::int32_t(H * c.Top / mh),
                    std::int32_t(W * c.Right / mw), std::int32_t(H * c.Bottom / mh)},
              image);
  return ComputeSignature(region);
}

TEST(Layers, SignaturesEqualThePlainRegionDraw) {
  // A main image with uneven alpha, smaller and larger than the canvas;
  // grids that overlap, reach beyond the canvas and start left of it.
  TBitmap32 small = testing::RandomBitmap(97, 61, 5), large = testing::RandomBitmap(700, 530, 6);
  for (TBitmap32* main : {&small, &large}) {
    const TBitmap32 original(*main);
    for (const TLayerPattern& pattern : {LayerOf(1, 1), LayerOf(0.5, 0.75, -0.5, 0.25)}) {
      TZBLayer layer;
      layer.BuildLayer(pattern, 333, 250, 21, 17, *main, NoProgress());
      ASSERT_GT(layer.CellCount, 100);
      for (const TLayerCell& cell : layer.Cells)
        ASSERT_EQ(cell.Signature, PlainRegionSignature(cell.Rect, original, 333, 250))
            << cell.Rect.Left << "," << cell.Rect.Top;
    }
  }
}

TEST(Layers, BuildLayersFollowsThePattern) {
  TzbProject07 p;
  p.MosaicWidth = 480;
  p.MosaicHeight = 240;
  p.Pattern.LayerCount = 3;
  for (int k = 0; k < 3; ++k) p.Pattern.LayerPatterns[std::size_t(k)] = LayerOf(1, 1);
  p.Layer(5).Cells.resize(2);  // left over from an earlier build
  p.Layer(5).CellCount = 2;
  p.Layer(7).CellCount = 0;
  TBitmap32 main(10, 10, Color32(1, 2, 3));  // too small: enlarged first
  p.BuildLayers(main, NoProgress());
  EXPECT_GE(std::int64_t(main.Width()) * main.Height(), p.CountPatternCells(p.Pattern) * 64);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(p.Layer(k).CellCount, 50) << k;
  for (int k = 4; k <= 7; ++k) EXPECT_EQ(p.Layer(k).CellCount, 0) << k;
  EXPECT_TRUE(p.Layer(5).Cells.empty());
  EXPECT_EQ(p.CountPatternCells(p.Pattern), 150);
}

}  // namespace
}  // namespace zb
