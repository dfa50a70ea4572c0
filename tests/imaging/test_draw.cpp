// SPDX-License-Identifier: GPL-3.0-or-later
// TBitmap32::Draw: copies, clipping, blending and the stretch filters, the
// resampler checked against a plain floating-point one written out below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/random_bitmap.h"

namespace zb {
namespace {

// Checks drawing one bitmap onto another by comparing the result with something worked out
// independently: source pixels picked by formula, values computed by hand, the same draw on a
// larger canvas, or the slow reference resampler. In the reference, RefTaps turns a filter and one
// axis into weighted source indices, and RefDraw combines a row list and a column list for each
// destination pixel. Filter, draw mode and master alpha are set on the source bitmap before the
// call. Random pictures use fixed seeds, so a failure repeats.
constexpr TStretchFilter kAllFilters[] = {TStretchFilter::Nearest, TStretchFilter::Draft,
                                          TStretchFilter::Linear,  TStretchFilter::Cosine,
                                          TStretchFilter::Spline,  TStretchFilter::Lanczos,
                                          TStretchFilter::Mitchell};

// Nearest is left out because the reference has no weights for it: RefKernel would return 0
// throughout and the normalisation would divide 0 by 0.
constexpr TStretchFilter kSmoothFilters[] = {TStretchFilter::Draft,   TStretchFilter::Linear,
                                             TStretchFilter::Cosine,  TStretchFilter::Spline,
                                             TStretchFilter::Lanczos, TStretchFilter::Mitchell};

using testing::RandomBitmap;

// Covers alpha as well. The bytes become int before the subtraction, as an unsigned difference
// would wrap instead of going negative.
int MaxChannelDiff(TColor32 a, TColor32 b) {
  int d = 0;
  for (int s = 0; s < 32; s += 8)
    d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
  return d;
}

// --- Plain reference resampler ---------------------------------------------

double RefKernel(TStretchFilter f, double x) {
  // The kernels are symmetric, so the distance is enough. They need not add up to 1 over the taps,
  // since RefTaps normalises afterwards.
  const double a = std::fabs(x);
  const double pi = std::numbers::pi;
  switch (f) {
    case TStretchFilter::Linear: return a < 1 ? 1 - a : 0;
    case TStretchFilter::Cosine: return a < 1 ? 0.5 + 0.5 * std::cos(pi * a) : 0;
    case TStretchFilter::Spline:
      if (a < 1) return (3 * a * a * a - 6 * a * a + 4) / 6;
      return a < 2 ? (2 - a) * (2 - a) * (2 - a) / 6 : 0;
    case TStretchFilter::Lanczos:
      // The formula below is 0 / 0 at the centre; its limit there is 1.
      if (a == 0) return 1;
      return a < 3 ? 3 * std::sin(pi * a) * std::sin(pi * a / 3) / (pi * pi * a * a) : 0;
    case TStretchFilter::Mitchell:
      if (a < 1) return (7 * a * a * a - 12 * a * a + 16.0 / 3) / 6;
      return a < 2 ? (-7.0 / 3 * a * a * a + 12 * a * a - 20 * a + 32.0 / 3) / 6 : 0;
    default: return 0;
  }
}

// Has to match the distance at which RefKernel drops to zero. A smaller value would cut off taps
// that still carry weight.
double RefRadius(TStretchFilter f) {
  return f == TStretchFilter::Lanczos                                     ? 3
         : (f == TStretchFilter::Spline || f == TStretchFilter::Mitchell) ? 2
                                                                          : 1;
}

// Normalised weights of destination index i (from the start of the full
// destination span) over source indices clamped to lo..hi.
std::vector<std::pair<int, double>> RefTaps(TStretchFilter f, int dstLen, int i, int srcStart,
                                            int srcLen, int lo, int hi) {
  std::vector<std::pair<int, double>> taps;
  // An axis that keeps its length is copied, not filtered. Spline would otherwise blur it, since
  // it weighs the neighbours 1/6 each even at zero offset.
  if (srcLen == dstLen) return {{std::clamp(srcStart + i, lo, hi), 1.0}};
  const double scale = double(srcLen) / dstLen;
  if (f == TStretchFilter::Draft) {
    // Draft averages the source interval that the destination pixel covers, each source pixel
    // weighted by its overlap. Shrinking 37 to 11, pixel 0 covers 0 to 3.36 and weighs its four
    // pixels 1, 1, 1 and 0.36.
    const double a = srcStart + i * scale, b = srcStart + (i + 1) * scale;
    for (int j = int(std::floor(a)); j < int(std::ceil(b)); ++j)
      taps.push_back({std::clamp(j, lo, hi), std::min(b, j + 1.0) - std::max(a, double(j))});
  } else {
    // When shrinking, the kernel is widened by the scale so that no source pixel is skipped; when
    // enlarging it keeps its own width.
    const double fs = std::max(scale, 1.0), r = RefRadius(f) * fs;
    // Maps pixel centres onto each other. At half size, pixel 0 falls at 0.5, midway between
    // source pixels 0 and 1.
    const double u = srcStart + (i + 0.5) * scale - 0.5;
    for (int j = int(std::floor(u - r)); j <= int(std::ceil(u + r)); ++j)
      taps.push_back({std::clamp(j, lo, hi), RefKernel(f, (j - u) / fs)});
  }
  // Clamping may list an edge pixel several times. Those entries stay separate and add up in the
  // weighted sum, which repeats the edge outwards.
  double sum = 0;
  for (auto& t : taps) sum += t.second;
  for (auto& t : taps) t.second /= sum;
  return taps;
}

// Opaque draw by the plain definition: a weighted sum per destination pixel.
void RefDraw(TBitmap32& dst, const TRect& dr, const TRect& sr0, const TBitmap32& src) {
  // The clipped rectangle only bounds the indices. The scale comes from the full one, so clipping
  // does not shift the picture. The two must overlap, or the clamp would get a lower bound above
  // its upper one.
  const TRect sr{std::max(sr0.Left, 0), std::max(sr0.Top, 0), std::min(sr0.Right, src.Width()),
                 std::min(sr0.Bottom, src.Height())};
  for (int y = std::max(dr.Top, 0); y < std::min(dr.Bottom, dst.Height()); ++y) {
    // The index counts from the rectangle's own top, even when that lies above the canvas. Bottom
    // is exclusive, hence the - 1.
    const auto wy = RefTaps(src.StretchFilter, dr.Height(), y - dr.Top, sr0.Top, sr0.Height(),
                            sr.Top, sr.Bottom - 1);
    for (int x = std::max(dr.Left, 0); x < std::min(dr.Right, dst.Width()); ++x) {
      const auto wx = RefTaps(src.StretchFilter, dr.Width(), x - dr.Left, sr0.Left, sr0.Width(),
                              sr.Left, sr.Right - 1);
      // Alpha is summed like the colours, without premultiplying.
      double c[4] = {0, 0, 0, 0};
      for (auto [j, v] : wy)
        for (auto [i, u] : wx)
          for (int k = 0; k < 4; ++k) c[k] += v * u * ((src.Pixel(i, j) >> (8 * k)) & 0xFF);
      TColor32 p = 0;
      // Rounds halves up. The clamp is needed because Lanczos and Mitchell have negative weights
      // and can overshoot 0 to 255 at sharp edges.
      for (int k = 0; k < 4; ++k)
        p |= TColor32(std::clamp(int(std::floor(c[k] + 0.5)), 0, 255)) << (8 * k);
      dst.SetPixel(x, y, p);
    }
  }
}

// ---------------------------------------------------------------------------

TEST(DrawTest, SameSizeIsAPlainCopyWithAlpha) {
  TBitmap32 src(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.SetPixel(x, y, Color32(10 * x, 20 * y, 7, 40 + x + 3 * y));
  src.StretchFilter = TStretchFilter::Lanczos;  // irrelevant without a size change
  const TColor32 bg = Color32(1, 2, 3, 4);
  TBitmap32 canvas(6, 5, bg);
  canvas.Draw(2, 1, src);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(canvas.Pixel(x, y), inside ? src.Pixel(x - 2, y - 1) : bg) << x << "," << y;
    }
  // A part of the source into a rectangle of the same size.
  canvas.Clear(bg);
  // Corners are given as left, top, right, bottom, so both rectangles are 2 x 1 and no scaling
  // takes place.
  canvas.Draw(MakeRect(0, 0, 2, 1), MakeRect(1, 1, 3, 2), src);
  EXPECT_EQ(canvas.Pixel(0, 0), src.Pixel(1, 1));
  EXPECT_EQ(canvas.Pixel(1, 0), src.Pixel(2, 1));
  EXPECT_EQ(canvas.Pixel(2, 0), bg);
}

// A cell hanging over the canvas on every side shows exactly the part that
// the same cell shows when drawn wholly inside a larger canvas.
TEST(DrawTest, ClippingKeepsTheMapping) {
  const TBitmap32 pattern = RandomBitmap(9, 7, 11);
  const TColor32 bg = Color32(0, 0, 0);
  const int ox = 15, oy = 14;  // small(x, y) is big(x + ox, y + oy)
  struct Case {
    // From the 9 x 7 pattern these enlarge, shrink and keep the size.
    int w, h;
  } sizes[] = {{23, 17}, {5, 4}, {9, 7}};
  for (TStretchFilter f : kAllFilters)
    for (const Case& c : sizes) {
      TBitmap32 src = pattern;
      src.StretchFilter = f;
      const TRect big{10, 10, 10 + c.w, 10 + c.h};
      TBitmap32 whole(40, 40, bg);
      whole.Draw(big, src.BoundsRect(), src);
      // Two columns and one row less than the cell at most, matching what is cut off at the left
      // and top.
      TBitmap32 part(std::min(12, c.w - 2), std::min(9, c.h - 1), bg);
      // The cell starts at (-2, -1). For 23 x 17 it spans to (21, 16) over a 12 x 9 canvas and is
      // cut on all four sides.
      const TRect small{big.Left - ox + 3, big.Top - oy + 3, big.Right - ox + 3,
                        big.Bottom - oy + 3};
      part.Draw(small, src.BoundsRect(), src);
      for (int y = 0; y < part.Height(); ++y)
        for (int x = 0; x < part.Width(); ++x) {
          // Goes through the cell's own corner, so (0, 0) here is compared with (12, 11) there. No
          // tolerance is allowed: clipping must not change the weights.
          const int bx = x - small.Left + big.Left, by = y - small.Top + big.Top;
          ASSERT_EQ(part.Pixel(x, y), whole.Pixel(bx, by))
              << "filter " << int(f) << " size " << c.w << "x" << c.h << " at " << x << "," << y;
        }
    }
}

TEST(DrawTest, BlendUsesPixelAlphaTimesMasterAlpha) {
  TBitmap32 src(2, 1);
  src.SetPixel(0, 0, Color32(200, 100, 50, 128));
  src.SetPixel(1, 0, Color32(255, 0, 0, 0));
  src.DrawMode = TDrawMode::Blend;
  src.MasterAlpha = 200;
  // Red becomes (200 * 100 + 16 * 155) / 255 = 88.2, so 88. The canvas alpha of 77 does not
  // survive: blending gives 255, even under the fully transparent second pixel.
  TBitmap32 canvas(2, 1, Color32(16, 32, 48, 77));
  canvas.Draw(0, 0, src);
  // Opacity (128 * 200 + 127) / 255 = 100; each channel rounded.
  EXPECT_EQ(canvas.Pixel(0, 0), Color32(88, 59, 49, 255));
  EXPECT_EQ(canvas.Pixel(1, 0), Color32(16, 32, 48, 255));

  // Opaque mode writes the pixels, alpha included.
  src.DrawMode = TDrawMode::Opaque;
  // The master alpha is still 200 here and must have no effect in this mode.
  canvas.Draw(0, 0, src);
  EXPECT_EQ(canvas.Pixel(0, 0), src.Pixel(0, 0));

  // Stretched: every resampled pixel is composed the same way.
  TBitmap32 flat(2, 2, Color32(200, 100, 50, 128));
  flat.DrawMode = TDrawMode::Blend;
  flat.MasterAlpha = 200;
  flat.StretchFilter = TStretchFilter::Spline;
  TBitmap32 wide(5, 3, Color32(16, 32, 48, 77));
  wide.Draw(wide.BoundsRect(), flat.BoundsRect(), flat);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(wide.Pixel(x, y), Color32(88, 59, 49, 255));
}

TEST(DrawTest, FlatColourStaysExactUnderEveryFilter) {
  // Weights that add up to slightly less than 1 would turn 200 into 199. The comparison is exact
  // and includes the alpha of 180.
  const TColor32 colour = Color32(200, 37, 90, 180);
  const TBitmap32 flat(13, 9, colour);
  // Shrinks both axes, enlarges both, shrinks one while enlarging the other, and hangs over the
  // left and right edges.
  const TRect targets[] = {{0, 0, 5, 4}, {0, 0, 29, 23}, {0, 0, 3, 30}, {-7, 2, 31, 6}};
  for (TStretchFilter f : kAllFilters)
    for (const TRect& r : targets) {
      TBitmap32 src = flat;
      src.StretchFilter = f;
      TBitmap32 canvas(29, 30, 0);
      canvas.Draw(r, src.BoundsRect(), src);
      for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, 30); ++y)
        for (int x = std::max(r.Left, 0); x < std::min(r.Right, 29); ++x)
          ASSERT_EQ(canvas.Pixel(x, y), colour) << "filter " << int(f) << " at " << x << "," << y;
    }
}

TEST(DrawTest, HalvedCheckerboard) {
  TBitmap32 board(24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) board.SetPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
  // Every averaging filter is symmetric, so away from the edges each output
  // pixel weighs black and white alike.
  for (TStretchFilter f : kSmoothFilters) {
    board.StretchFilter = f;
    TBitmap32 half(12, 12);
    half.Draw(half.BoundsRect(), board.BoundsRect(), board);
    // Lanczos reaches furthest, 3 * 2 = 6 source pixels. Output 3 is centred at 6.5 and output 8
    // at 16.5, so both stay within 0 to 23; output 2 would already reach past the edge, where
    // clamping upsets the balance.
    for (int y = 3; y < 9; ++y)
      for (int x = 3; x < 9; ++x) {
        const TColor32 p = half.Pixel(x, y);
        // The exact mean lies between two byte values, so 127 and 128 are both accepted.
        EXPECT_NEAR(RedOf(p), 127.5, 0.5) << "filter " << int(f);
        EXPECT_EQ(RedOf(p), GreenOf(p));
        EXPECT_EQ(RedOf(p), BlueOf(p));
        EXPECT_EQ(AlphaOf(p), 255);
      }
  }
  // Nearest keeps one pixel of each 2 x 2 block: the one at (2x+1, 2y+1).
  board.StretchFilter = TStretchFilter::Nearest;
  TBitmap32 half(12, 12);
  // The centre of output pixel x is (x + 0.5) * 2, which is 2x + 1.
  half.Draw(half.BoundsRect(), board.BoundsRect(), board);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(half.Pixel(x, y), board.Pixel(2 * x + 1, 2 * y + 1));
}

TEST(DrawTest, NearestPicksExactSourcePixels) {
  TBitmap32 src = RandomBitmap(8, 6, 5);
  src.StretchFilter = TStretchFilter::Nearest;
  struct Case {
    TRect dst, src;
  } cases[] = {
      {{0, 0, 3, 4}, {0, 0, 8, 6}},
      {{0, 0, 13, 11}, {0, 0, 8, 6}},
      {{2, 1, 12, 9}, {3, 2, 7, 5}},
      {{0, 0, 10, 10}, {-2, -1, 10, 8}},  // source rectangle larger than the bitmap
  };
  for (const Case& c : cases) {
    TBitmap32 canvas(13, 11, 0);
    canvas.Draw(c.dst, c.src, src);
    for (int y = c.dst.Top; y < c.dst.Bottom; ++y)
      for (int x = c.dst.Left; x < c.dst.Right; ++x) {
        // Picks the source pixel under the destination pixel's centre: from 8 to 3 columns these
        // are 1, 4 and 6. Multiplying before dividing keeps a whole-number result exact, so the
        // floor does not fall one short.
        const int sx =
            c.src.Left + int(std::floor((x - c.dst.Left + 0.5) * c.src.Width() / c.dst.Width()));
        const int sy =
            c.src.Top + int(std::floor((y - c.dst.Top + 0.5) * c.src.Height() / c.dst.Height()));
        // The clamp matters for the last case, where column 0 maps to -2 and takes the edge pixel
        // 0.
        ASSERT_EQ(canvas.Pixel(x, y), src.Pixel(std::clamp(sx, 0, 7), std::clamp(sy, 0, 5)))
            << x << "," << y;
      }
  }
}

TEST(DrawTest, ResamplerMatchesPlainDefinition) {
  const TBitmap32 pattern = RandomBitmap(37, 29, 7);
  struct Case {
    const char* name;
    TRect dst, src;
  } cases[] = {
      {"shrink", {0, 0, 11, 13}, {0, 0, 37, 29}},
      {"strong shrink", {0, 0, 4, 3}, {0, 0, 37, 29}},
      {"enlarge", {0, 0, 50, 41}, {3, 4, 10, 9}},
      {"mixed", {0, 0, 9, 40}, {0, 5, 37, 11}},
      {"one axis unchanged", {0, 0, 37, 10}, {0, 0, 37, 29}},
      {"clipped destination", {-5, -3, 30, 20}, {2, 1, 30, 25}},
      {"source beyond the bitmap", {1, 2, 20, 25}, {-4, 20, 33, 35}},
  };
  for (TStretchFilter f : kSmoothFilters)
    for (const Case& c : cases) {
      TBitmap32 src = pattern;
      src.StretchFilter = f;
      // Both start out as zeros and are compared over their whole area, so a pixel written outside
      // the target rectangle counts as a difference too.
      TBitmap32 fast(48, 40, 0), plain(48, 40, 0);
      fast.Draw(c.dst, c.src, src);
      RefDraw(plain, c.dst, c.src, src);
      int worst = 0;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
          worst = std::max(worst, MaxChannelDiff(fast.Pixel(x, y), plain.Pixel(x, y)));
      // One step per channel is allowed for rounding; the worst pixel is reported once per case
      // and filter.
      EXPECT_LE(worst, 1) << c.name << ", filter " << int(f);
    }
}

TEST(DrawTest, NothingHappensForEmptyInputs) {
  const TBitmap32 src = RandomBitmap(4, 4, 3);
  const TBitmap32 before = RandomBitmap(6, 6, 4);
  TBitmap32 canvas = before;
  canvas.Draw(MakeRect(0, 0, 0, 5), src.BoundsRect(), src);
  canvas.Draw(MakeRect(0, 0, 5, 5), MakeRect(2, 2, 2, 4), src);
  canvas.Draw(MakeRect(6, 0, 9, 3), src.BoundsRect(), src);      // beside the canvas
  canvas.Draw(MakeRect(0, 0, 3, 3), MakeRect(4, 0, 8, 4), src);  // beside the source
  canvas.Draw(0, 0, TBitmap32());
  // Compared once after all five calls, so a failure does not tell which of them drew something.
  EXPECT_EQ(canvas, before);
  TBitmap32 none;
  // Drawing must not give an empty canvas a size.
  none.Draw(0, 0, src);
  EXPECT_TRUE(none.Empty());
}

TEST(DrawTest, DrawingFromItself) {
  TBitmap32 canvas = RandomBitmap(10, 8, 9);
  // Set before the copies are made, so that the bitmap used as the source of the expected picture
  // comes from one that already has the filter.
  canvas.StretchFilter = TStretchFilter::Lanczos;
  TBitmap32 expected = canvas;
  const TBitmap32 copy = canvas;
  expected.Draw(MakeRect(2, 1, 9, 8), MakeRect(0, 0, 6, 5), copy);
  // The two rectangles overlap, so reading source pixels after they had been overwritten would
  // give another picture than drawing from the untouched copy.
  canvas.Draw(MakeRect(2, 1, 9, 8), MakeRect(0, 0, 6, 5), canvas);
  EXPECT_EQ(canvas, expected);
}

}  // namespace
}  // namespace zb
