// SPDX-License-Identifier: GPL-3.0-or-later
// Grey, channel offsets, mirroring, mask shaping and level charts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imaging/pixel_ops.h"
#include "imaging/resample.h"
#include "imaging/random_bitmap.h"

namespace zb {
namespace {

using testing::RandomBitmap;

// Checks the pixel operations against values worked out by hand or against a second route through
// the library. Several tests call an operation with separate source and destination, then again
// with one bitmap as both, and expect equal results, so in-place use is part of the contract. The
// chart tests go through NaturalChart, which gives the chart before any scaling, and the variants
// test scales that chart itself to get its reference picture.
constexpr TColor32 kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

TEST(PixelOpsTest, Grey) {
  // The numbers fit weights of 0.299, 0.587 and 0.114 with each product cut to a whole number
  // before adding: white gives 76 + 149 + 29 = 254, not 255. Rounding the sum instead would change
  // both results.
  EXPECT_EQ(GreyOf(255, 255, 255), 254);
  EXPECT_EQ(GreyOf(100, 150, 200), 29 + 88 + 22);
  EXPECT_EQ(GreyOf(0, 0, 0), 0);

  TBitmap32 src(2, 1);
  // Alphas of 3 and 0 go in and 255 must come out, so the source alpha is neither copied nor used
  // as a weight.
  src.SetPixel(0, 0, Color32(255, 255, 255, 3));
  src.SetPixel(1, 0, Color32(100, 150, 200, 0));
  TBitmap32 dst;
  MakeGrey(src, dst);
  EXPECT_EQ(dst.Pixel(0, 0), Color32(254, 254, 254, 255));
  EXPECT_EQ(dst.Pixel(1, 0), Color32(139, 139, 139, 255));
  MakeGrey(src, src);
  EXPECT_EQ(src, dst);
}

TEST(PixelOpsTest, OffsetChannelsClampsAndMakesOpaque) {
  TBitmap32 src(3, 1);
  src.SetPixel(0, 0, Color32(255, 250, 7, 0));
  src.SetPixel(1, 0, Color32(0, 0, 0, 10));
  src.SetPixel(2, 0, Color32(120, 100, 255, 200));
  TBitmap32 dst;
  // An offset may lie outside the byte range. Red 255 - 300 = -45 stops at 0, and green 250 + 10 =
  // 260 stops at 255 instead of wrapping to 4.
  OffsetChannels(src, dst, -300, 10, 0);
  EXPECT_EQ(dst.Pixel(0, 0), Color32(0, 255, 7, 255));
  EXPECT_EQ(dst.Pixel(1, 0), Color32(0, 10, 0, 255));
  EXPECT_EQ(dst.Pixel(2, 0), Color32(0, 110, 255, 255));
  OffsetChannels(src, src, -300, 10, 0);
  EXPECT_EQ(src, dst);
}

TEST(PixelOpsTest, Mirror) {
  // The odd width has a middle column that maps to itself (2 - 1 = 1) and the even height has no
  // middle row, so the in-place calls below meet both kinds of swap.
  const TBitmap32 src = RandomBitmap(3, 2, 1);
  struct Case {
    bool h, v;
  } cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const Case& c : cases) {
    TBitmap32 dst;
    Mirror(src, dst, c.h, c.v);
    ASSERT_EQ(dst.Width(), 3);
    ASSERT_EQ(dst.Height(), 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(dst.Pixel(x, y), src.Pixel(c.h ? 2 - x : x, c.v ? 1 - y : y)) << c.h << c.v;
    TBitmap32 same = src;
    Mirror(same, same, c.h, c.v);
    EXPECT_EQ(same, dst);
  }
}

TEST(PixelOpsTest, ApplyMaskBorderFrame) {
  TBitmap32 src = RandomBitmap(10, 8, 2);
  // These two settings must travel from source to destination along with the pixels, while
  // DrawMode is set to Blend so that the new alpha takes effect.
  src.MasterAlpha = 99;
  src.StretchFilter = TStretchFilter::Spline;
  // The border is taken off the size once, so the mask is stretched to 10 - 5 = 5 by 8 - 5 = 3. It
  // starts at 5 / 2 = 2, which leaves 2 pixels free at the left and top and 3 at the right and
  // bottom.
  const TBitmap32 mask(3, 3, Color32(0, 0, 255));
  TBitmap32 dst;
  ApplyMask(src, dst, mask, 5);  // the mask covers x 2..6, y 2..4
  EXPECT_EQ(dst.DrawMode, TDrawMode::Blend);
  EXPECT_EQ(dst.MasterAlpha, 99);
  EXPECT_EQ(dst.StretchFilter, TStretchFilter::Spline);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x <= 6 && y >= 2 && y <= 4;
      EXPECT_EQ(AlphaOf(dst.Pixel(x, y)), inside ? 255 : 0) << x << "," << y;
      // Colours survive even where the alpha becomes 0; they are not multiplied by it or cleared.
      EXPECT_EQ(dst.Pixel(x, y) & 0xFFFFFFu, src.Pixel(x, y) & 0xFFFFFFu);
    }
  TBitmap32 same = src;
  ApplyMask(same, same, mask, 5);
  EXPECT_EQ(same, dst);
}

TEST(PixelOpsTest, ApplyResizedMaskTakesAShrunkMask) {
  const TBitmap32 src = RandomBitmap(10, 8, 5);
  TBitmap32 mask = RandomBitmap(7, 7, 6);
  // The left three columns have no blue, so part of the shape is certain to be transparent
  // whatever the random pixels hold.
  mask.FillRect(MakeRect(0, 0, 3, 7), Color32(255, 255, 0));
  TBitmap32 expected, shape;
  ApplyMask(src, expected, mask, 3);
  // 10 - 3 = 7 by 8 - 3 = 5 is the size ApplyMask shrinks the mask to on its own, so a caller may
  // do that step once and reuse the shape.
  Resize32(mask, shape, 7, 5);
  TBitmap32 bitmap = src;
  ApplyResizedMask(bitmap, shape, 3);
  EXPECT_EQ(bitmap, expected);
  EXPECT_EQ(bitmap.DrawMode, TDrawMode::Blend);

  // One row too many makes the whole picture transparent; the shape is neither cropped nor
  // stretched to fit.
  Resize32(mask, shape, 7, 6);  // not (w - border) x (h - border)
  bitmap = src;
  ApplyResizedMask(bitmap, shape, 3);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(AlphaOf(bitmap.Pixel(x, y)), 0);
}

TEST(PixelOpsTest, ApplyMaskReadsTheBlueByte) {
  TBitmap32 mask(2, 1);
  mask.SetPixel(0, 0, Color32(255, 255, 0));  // bright but no blue
  // A blue of 1 is enough for full opacity. Enlarged to four columns, the blue runs 0, 0.25, 0.75,
  // 1 and rounds to 0, 0, 1, 1, hence the split at x = 2.
  mask.SetPixel(1, 0, Color32(0, 0, 1));
  const TBitmap32 src = RandomBitmap(4, 2, 3);
  TBitmap32 dst;
  ApplyMask(src, dst, mask, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(AlphaOf(dst.Pixel(x, y)), x < 2 ? 0 : 255);
}

TEST(PixelOpsTest, ApplyMaskWithoutRoomIsTransparent) {
  const TBitmap32 src = RandomBitmap(10, 8, 4);
  const TBitmap32 white(3, 3, kWhite);
  // A null pointer stands for an empty mask. Border 8 leaves a height of 0, border 10 a width of
  // 0, and border 30 makes both negative.
  struct Case {
    const TBitmap32* mask;
    int border;
  } cases[] = {{&white, 8}, {&white, 10}, {&white, 30}, {nullptr, 0}};
  const TBitmap32 empty;
  for (const Case& c : cases) {
    TBitmap32 dst;
    ApplyMask(src, dst, c.mask ? *c.mask : empty, c.border);
    ASSERT_EQ(dst.Width(), 10);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) ASSERT_EQ(AlphaOf(dst.Pixel(x, y)), 0) << c.border;
  }
}

// The chart at its natural size through the 24-bit variant.
TBitmap24 NaturalChart(const TBitmap32& source, int channel) {
  // The chart needs its size before the call, because the 24-bit variant draws into the size it
  // finds. Levels 0 to 255 go to columns 1 to 256, so the bar of level 255 coincides with the
  // right frame line.
  TBitmap24 src24, chart(257, 128);
  AssignTo24(source, src24);
  ColorLevelChart(src24, chart, channel);
  return chart;
}

TEST(LevelChartTest, SingleColourGivesFullHeightColumns) {
  const TBitmap32 source(5, 7, Color32(10, 20, 30));
  struct Case {
    int channel;
    std::vector<int> columns;  // bars, at level + 1
  } cases[] = {{0, {11, 21, 31}}, {1, {11}}, {2, {21}}, {3, {31}}};
  // Channel 0 draws red, green and blue together. The 35 pixels share one level per channel, so
  // every bar here is a largest bin and reaches full height.
  for (const Case& c : cases) {
    const TBitmap24 chart = NaturalChart(source, c.channel);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 257; ++x) {
        const bool black = x == 0 || x == 256 || y == 0 || y == 127 ||
                           std::find(c.columns.begin(), c.columns.end(), x) != c.columns.end();
        ASSERT_EQ(chart.Pixel(x, y), black ? kBlack : kWhite)
            << "channel " << c.channel << " at " << x << "," << y;
      }
  }
}

TEST(LevelChartTest, BarsScaleToTheLargestBin) {
  TBitmap32 source(256, 256, Color32(200, 0, 0));
  // 64 of 256 rows are black: 16384 pixels at level 0 against 49152 at level 200, a ratio of 1 to
  // 3.
  source.FillRect(MakeRect(0, 0, 256, 64), Color32(0, 0, 0));
  const TBitmap24 chart = NaturalChart(source, 1);
  // Level 200: 3/4 of the pixels, full height; level 0: 128 / 3 = 42 rows.
  for (int y = 1; y < 127; ++y) {
    EXPECT_EQ(chart.Pixel(201, y), kBlack) << y;
    // Bars stand on the bottom edge, so 42 rows cover y 86 to 127, the last of which is the frame.
    EXPECT_EQ(chart.Pixel(1, y), y >= 128 - 42 ? kBlack : kWhite) << y;
    EXPECT_EQ(chart.Pixel(2, y), kWhite) << y;
  }
}

TEST(LevelChartTest, VariantsAndEdgeCases) {
  const TBitmap32 source = RandomBitmap(30, 20, 6);
  TBitmap32 natural, expected;
  AssignTo32(NaturalChart(source, 0), natural);
  Resize32(natural, expected, 128, 48);

  // The starting size does not matter here: the 32-bit variant sets the destination to 128 x 48
  // itself.
  TBitmap32 dest(3, 3);
  ColorLevelChart(source, dest, 0);
  ASSERT_EQ(dest.Width(), 128);
  ASSERT_EQ(dest.Height(), 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 128; ++x)
      ASSERT_EQ(dest.Pixel(x, y) & 0xFFFFFFu, expected.Pixel(x, y) & 0xFFFFFFu);

  TBitmap32 same = source;
  // The source is 30 x 20 and the result 128 x 48, so the levels must be counted before the shared
  // bitmap is resized.
  ColorLevelChart(same, same, 0);
  EXPECT_EQ(same, dest);

  TBitmap32 fromEmpty;
  // Without pixels the largest bin is 0, and the chart must still come out at its usual size.
  ColorLevelChart(TBitmap32(), fromEmpty, 2);
  EXPECT_EQ(fromEmpty.Width(), 128);
  EXPECT_EQ(fromEmpty.Height(), 48);

  TBitmap24 src24, none;
  AssignTo24(source, src24);
  ColorLevelChart(src24, none, 0);
  EXPECT_TRUE(none.Empty());
}

TEST(PixelOpsTest, EmptyStaysEmptyAndAspect) {
  const TBitmap32 empty;
  // A destination that starts with pixels shows that an empty source clears it rather than leaving
  // it alone. It is given a size again before each further call for the same reason.
  TBitmap32 dst(2, 2);
  MakeGrey(empty, dst);
  EXPECT_TRUE(dst.Empty());
  dst.SetSize(2, 2);
  OffsetChannels(empty, dst, 1, 2, 3);
  EXPECT_TRUE(dst.Empty());
  dst.SetSize(2, 2);
  Mirror(empty, dst, true, true);
  EXPECT_TRUE(dst.Empty());
  dst.SetSize(2, 2);
  ApplyMask(empty, dst, TBitmap32(2, 2, kWhite), 0);
  EXPECT_TRUE(dst.Empty());

  EXPECT_DOUBLE_EQ(AspectRatio(TBitmap32(640, 480)), 640.0 / 480.0);
  EXPECT_DOUBLE_EQ(AspectRatio(TBitmap24(3, 7)), 3.0 / 7.0);
  // An empty bitmap has no height to divide by, so the ratio is defined as 0.
  EXPECT_EQ(AspectRatio(empty), 0.0);
  EXPECT_EQ(AspectRatio(TBitmap24()), 0.0);
}

}  // namespace
}  // namespace zb
