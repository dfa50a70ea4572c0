// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "imaging/resample.h"
#include "viewer/view_pyramid.h"

namespace zb {
namespace {

// Random in all 32 bits, alpha included. The fixed seed gives the same picture on each run, so a
// failure can be repeated.
TBitmap32 Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, TColor32(rng()));
  return b;
}

// The plain definition of a level: every pixel the area-averaging
// reduction of the (up to) 2 x 2 pixels of the level below it.
TBitmap32 PlainHalf(const TBitmap32& src) {
  const TSize h = HalvedSize(src.Width(), src.Height());
  TBitmap32 dst(h.Width, h.Height);
  // Each block is stretched into a bitmap of its own, one pixel in size, so no neighbouring block
  // can take part in the average.
  TBitmap32 one(1, 1);
  for (int y = 0; y < h.Height; ++y)
    for (int x = 0; x < h.Width; ++x) {
      // The min cuts the block at an odd edge: in a source 201 wide, x = 100 would span columns
      // 200 to 202 and is cut to column 200 alone.
      HalftoneStretch(src, TRect{2 * x, 2 * y, std::min(2 * x + 2, src.Width()), std::min(2 * y + 2, src.Height())},
                      one);
      dst.SetPixel(x, y, one.Pixel(0, 0));
    }
  return dst;
}

TEST(ViewPyramid, LevelsAreTheAreaAveragingReductions) {
  struct Case {
    int w, h;
  };
  for (const Case& c : {Case{200, 150}, Case{201, 151}, Case{130, 3}, Case{67, 257}, Case{4096, 1030}}) {
    const TBitmap32 canvas = Noise(c.w, c.h, unsigned(c.w * 31 + c.h));
    TViewPyramid pyramid;
    pyramid.Update(canvas);
    ASSERT_GE(pyramid.LevelCount(), 1);
    // Points first at the canvas, then at levels held by the pyramid, which must therefore not be
    // updated inside the loop.
    const TBitmap32* below = &canvas;
    for (int k = 1; k <= pyramid.LevelCount(); ++k) {
      const TBitmap32& level = pyramid.Level(k);
      ASSERT_TRUE(level == PlainHalf(*below)) << c.w << "x" << c.h << " level " << k;
      // Even sides: the same as the stretch of the whole level.
      if (below->Width() % 2 == 0 && below->Height() % 2 == 0) {
        TBitmap32 whole(below->Width() / 2, below->Height() / 2);
        HalftoneStretch(*below, below->BoundsRect(), whole);
        EXPECT_TRUE(level == whole) << c.w << "x" << c.h << " level " << k;
      }
      below = &level;
    }
    EXPECT_LE(std::max(below->Width(), below->Height()), TViewPyramid::kSmallestSide);
  }
}

TEST(ViewPyramid, MemoryIsAThirdOfTheCanvas) {
  for (auto [w, h] : {std::pair{3000, 2000}, std::pair{841, 594}, std::pair{1025, 769}}) {
    TViewPyramid pyramid;
    pyramid.Update(TBitmap32(w, h));
    // At 4 bytes a pixel, 3000 x 2000 takes 24,000,000. Level 1 takes a quarter of that, level 2 a
    // sixteenth and so on, a sum that stays below a third. Level 1 alone is a quarter, so the
    // lower bound also needs the levels after it.
    const double canvasBytes = double(w) * h * 4;
    // A third, and for odd sides a row and a column more per level.
    EXPECT_LE(double(pyramid.Bytes()), canvasBytes / 3 + 4.0 * (w + h + 1) * pyramid.LevelCount()) << w;
    EXPECT_GT(double(pyramid.Bytes()), canvasBytes / 4);
  }
}

TEST(ViewPyramid, AChangedAreaUpdatesOnlyWhatLiesAboveIt) {
  TBitmap32 canvas = Noise(333, 250, 7);
  TViewPyramid pyramid;
  pyramid.Update(canvas);
  // Two changes, one at the odd edge.
  const TRect a{17, 31, 60, 45}, b{300, 200, 333, 250};
  canvas.FillRect(a, Color32(200, 10, 10));
  canvas.FillRect(b, Color32(10, 10, 200));
  pyramid.Invalidate(a);
  pyramid.Invalidate(b);
  pyramid.Update(canvas);
  // Built from the changed canvas in one go, this is the reference that the partly updated pyramid
  // must match.
  TViewPyramid fresh;
  fresh.Update(canvas);
  ASSERT_EQ(pyramid.LevelCount(), fresh.LevelCount());
  for (int k = 1; k <= fresh.LevelCount(); ++k) EXPECT_TRUE(pyramid.Level(k) == fresh.Level(k)) << k;

  // A new size rebuilds it all.
  canvas = Noise(90, 400, 8);
  // Invalidate is not called here; the different size alone has to cause the rebuild.
  pyramid.Update(canvas);
  fresh = TViewPyramid();
  fresh.Update(canvas);
  ASSERT_EQ(pyramid.LevelCount(), fresh.LevelCount());
  EXPECT_TRUE(pyramid.Level(1) == fresh.Level(1));
}

TEST(ViewPyramid, LevelForAZoom) {
  TViewPyramid pyramid;
  pyramid.Update(TBitmap32(4096, 4096));  // levels down to 64: 6 of them
  ASSERT_EQ(pyramid.LevelCount(), 6);
  struct Case {
    double zoom;
    int level;
  };
  // The level chosen is the smallest one that need not be enlarged: 0.3 takes level 1 (scale 1/2),
  // since level 2 (1/4) is already too small, and 1/37.5 takes level 5 (1/32). Beyond the last
  // level the answer stays at 6.
  for (const Case& c : {Case{4.0, 0}, Case{1.0, 0}, Case{0.75, 0}, Case{0.5, 1}, Case{0.3, 1}, Case{0.25, 2},
                        Case{1.0 / 37.5, 5}, Case{1.0 / 64, 6}, Case{1.0 / 1000, 6}})
    EXPECT_EQ(pyramid.LevelFor(c.zoom), c.level) << c.zoom;
}

// The area-weighted mean of `src` over [x0, x1) x [y0, y1), in real numbers.
double AreaMean(const TBitmap32& src, double x0, double x1, double y0, double y1, int shift) {
  // The last content pixel can reach past the picture; only the part inside counts.
  x1 = std::min(x1, double(src.Width()));
  y1 = std::min(y1, double(src.Height()));
  double sum = 0, weight = 0;
  for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y)
    for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); ++x) {
      // The overlap of pixel (x, y) with the area: for x0 = 1.5 and x1 = 3.25, columns 1, 2 and 3
      // weigh 0.5, 1 and 0.25.
      const double w = (std::min(x + 1.0, x1) - std::max(double(x), x0)) * (std::min(y + 1.0, y1) - std::max(double(y), y0));
      sum += w * ((src.Pixel(x, y) >> shift) & 0xFF);
      weight += w;
    }
  return sum / weight;
}

TEST(ViewPyramid, TheViewShowsTheCanvasAtItsZoom) {
  const TBitmap32 canvas = Noise(1000, 700, 3);
  TViewPyramid pyramid;
  const TSize panel{300, 200}, size{1000, 700};
  for (double z : {1.0, 3.0, 0.5, 0.25, 0.7, 0.3, 1.0 / 7}) {
    for (auto [ox, oy] : {std::pair{0, 0}, std::pair{37, 11}, std::pair{100000, 100000}}) {
      TViewState v;
      v.Zoom = z;
      v.ViewOriginX = ox;
      v.ViewOriginY = oy;
      ClampViewOrigin(v, panel, size);
      TBitmap32 out;
      DrawView(canvas, pyramid, v, panel, out);
      const TRect content = VisibleContentRect(v, panel, size);
      ASSERT_EQ(out.Width(), content.Width());
      ASSERT_EQ(out.Height(), content.Height());
      // Has to follow DrawView, which fills the pyramid: the test itself never calls Update.
      const int k = pyramid.LevelFor(z);
      const TBitmap32& level = k == 0 ? canvas : pyramid.Level(k);
      // The scale left to apply to the chosen level, z times 2 to the power k: 0.3 on level 1
      // leaves 0.6, and 0.25 on level 2 leaves exactly 1.
      const double s = std::ldexp(z, k);
      for (int y = 0; y < out.Height(); y += 7)
        for (int x = 0; x < out.Width(); x += 5) {
          const TColor32 got = out.Pixel(x, y);
          // The noise has random alpha but the view is opaque, hence the 0xFF000000 set in the
          // expected pixels below.
          ASSERT_EQ(got >> 24, 0xFFu);
          const std::int64_t cx = content.Left + x, cy = content.Top + y;
          if (z >= 1) {
            // Sharp: the canvas pixel under the middle.
            ASSERT_EQ(got, canvas.Pixel(MosaicAt(cx, z), MosaicAt(cy, z)) | 0xFF000000u) << z;
          } else if (s == 1.0) {
            // A zoom step of a power of two shows its level's pixels as they are.
            ASSERT_EQ(got, level.Pixel(int(cx), int(cy)) | 0xFF000000u) << z;
          } else {
            for (int shift : {0, 8, 16}) {
              // Content pixel cx covers cx / s to (cx + 1) / s on the level: at s = 0.6, pixel 3
              // covers 5 to 6.67.
              const double mean = AreaMean(level, cx / s, (cx + 1) / s, cy / s, (cy + 1) / s, shift);
              ASSERT_NEAR(double((got >> shift) & 0xFF), mean, 1.5) << z << " at " << x << "," << y;
            }
          }
        }
    }
  }
  // Nothing to show: an empty picture.
  TBitmap32 out(5, 5);
  // out starts at 5 x 5 and the pyramid still holds the levels of the noise canvas, so the empty
  // result must come from the empty canvas.
  DrawView(TBitmap32(), pyramid, TViewState{}, panel, out);
  EXPECT_TRUE(out.Empty());
}

}  // namespace
}  // namespace zb
