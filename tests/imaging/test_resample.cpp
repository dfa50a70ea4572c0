// SPDX-License-Identifier: GPL-3.0-or-later
// Halftone stretch against a plain floating-point coverage average, and the
// size helpers: fit, crop, resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "imaging/resample.h"
#include "imaging/random_bitmap.h"

namespace zb {
namespace {

using testing::RandomBitmap;

// Weights of destination index i over the source indices of one axis:
// coverage of the destination pixel's footprint when reducing, linear
// between the neighbouring pixel centres when enlarging.
std::vector<std::pair<int, double>> AxisWeights(int s, int d, int i) {
  if (s == d) return {{i, 1.0}};
  std::vector<std::pair<int, double>> w;
  if (d < s) {
    const double a = double(i) * s / d, b = double(i + 1) * s / d;
    for (int j = int(std::floor(a)); j < s && j < b; ++j) {
      const double cover = std::min(b, j + 1.0) - std::max(a, double(j));
      if (cover > 0) w.push_back({j, cover});
    }
  } else {
    const double c = std::clamp((i + 0.5) * s / d - 0.5, 0.0, double(s - 1));
    const int j = std::min(int(std::floor(c)), s - 1);
    const double f = c - j;
    w.push_back({j, 1 - f});
    if (j + 1 < s) w.push_back({j + 1, f});
  }
  return w;
}

TBitmap32 PlainHalftone(const TBitmap32& src, const TRect& r, int dw, int dh) {
  TBitmap32 dst(dw, dh);
  for (int y = 0; y < dh; ++y) {
    const auto wy = AxisWeights(r.Height(), dh, y);
    for (int x = 0; x < dw; ++x) {
      const auto wx = AxisWeights(r.Width(), dw, x);
      double c[4] = {0, 0, 0, 0}, total = 0;
      for (auto [j, v] : wy)
        for (auto [i, u] : wx) {
          const TColor32 p = src.Pixel(r.Left + i, r.Top + j);
          for (int k = 0; k < 4; ++k) c[k] += v * u * ((p >> (8 * k)) & 0xFF);
          total += v * u;
        }
      TColor32 p = 0;
      for (int k = 0; k < 4; ++k) p |= TColor32(std::floor(c[k] / total + 0.5)) << (8 * k);
      dst.SetPixel(x, y, p);
    }
  }
  return dst;
}

int MaxDiff(const TBitmap32& a, const TBitmap32& b) {
  int d = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      for (int s = 0; s < 32; s += 8)
        d = std::max(d,
                     std::abs(int((a.Pixel(x, y) >> s) & 0xFF) - int((b.Pixel(x, y) >> s) & 0xFF)));
  return d;
}

TBitmap32 Transposed(const TBitmap32& b) {
  TBitmap32 t(b.Height(), b.Width());
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) t.SetPixel(y, x, b.Pixel(x, y));
  return t;
}

// Also exactly the same pixels for the picture turned about its diagonal: a
// reduction of the rows takes its sums column by column, the other cases
// row by row, and both must give the same whole-number sums.
TEST(HalftoneTest, MatchesPlainCoverageAverage) {
  struct Case {
    int sw, sh, dw, dh;
    TRect part;  // empty: the whole source
  } cases[] = {
      {101, 37, 13, 7, {}},
      {4000, 3000, 64, 64, {}},
      {3, 3, 7, 5, {}},
      {50, 8, 7, 20, {}},
      {9, 40, 25, 6, {}},
      {64, 64, 64, 17, {}},
      {60, 45, 11, 9, {5, 7, 52, 40}},
      {20000, 2, 5, 500, {}},  // sums beyond 32 bits
  };
  for (const Case& c : cases) {
    const TBitmap32 src = RandomBitmap(c.sw, c.sh, unsigned(c.sw * 31 + c.dh));
    const TRect part = c.part.IsEmpty() ? src.BoundsRect() : c.part;
    TBitmap32 fast(c.dw, c.dh);
    HalftoneStretch(src, part, fast);
    EXPECT_LE(MaxDiff(fast, PlainHalftone(src, part, c.dw, c.dh)), 1)
        << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    TBitmap32 turned(c.dh, c.dw);
    HalftoneStretch(Transposed(src), TRect{part.Top, part.Left, part.Bottom, part.Right}, turned);
    EXPECT_TRUE(Transposed(turned) == fast) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

TEST(HalftoneTest, RoundsTheExactMean) {
  // 4 x 4 blocks into one pixel each: the rounded mean, halves up.
  TBitmap32 src(8, 4, Color32(0, 0, 0, 0));
  src.FillRect(MakeRect(0, 0, 1, 2), Color32(255, 255, 255, 255));  // 510 / 16 = 31.875
  src.FillRect(MakeRect(4, 0, 8, 4), Color32(10, 11, 12, 13));
  src.SetPixel(7, 3, Color32(18, 11, 12, 21));  // 168 / 16 = 10.5
  TBitmap32 dst(2, 1);
  HalftoneStretch(src, src.BoundsRect(), dst);
  EXPECT_EQ(dst.Pixel(0, 0), Color32(32, 32, 32, 32));
  EXPECT_EQ(dst.Pixel(1, 0), Color32(11, 11, 12, 14));

  // Long runs of the brightest value must not overflow the partial sums.
  const TBitmap32 white(6000, 2, 0xFFFFFFFFu);
  TBitmap32 one(1, 1);
  HalftoneStretch(white, white.BoundsRect(), one);
  EXPECT_EQ(one.Pixel(0, 0), 0xFFFFFFFFu);

  // A mean a hair below a half rounds down: 100001 of 200000 values are 254,
  // the rest 255, mean 254.499995.
  TBitmap32 row(200000, 1, 0xFFFFFFFFu), column(1, 200000, 0xFFFFFFFFu);
  row.FillRect(MakeRect(0, 0, 100001, 1), Color32(254, 254, 254, 254));
  column.FillRect(MakeRect(0, 0, 1, 100001), Color32(254, 254, 254, 254));
  for (const TBitmap32* src : {&row, &column}) {
    HalftoneStretch(*src, src->BoundsRect(), one);
    EXPECT_EQ(one.Pixel(0, 0), Color32(254, 254, 254, 254));
  }
}

TEST(HalftoneTest, ResizeVariants) {
  const TBitmap32 src = RandomBitmap(23, 17, 2);
  TBitmap32 expected(9, 30);
  HalftoneStretch(src, src.BoundsRect(), expected);

  TBitmap32 dst;
  dst.DrawMode = TDrawMode::Blend;
  Resize32(src, dst, 9, 30);
  EXPECT_EQ(dst, expected);
  EXPECT_EQ(dst.DrawMode, TDrawMode::Blend);  // dst keeps its own settings

  TBitmap32 same = src;
  Resize32(same, same, 9, 30);
  EXPECT_EQ(same, expected);

  // The 24-bit path gives the colours of the 32-bit one.
  TBitmap24 src24, dst24, expected24;
  AssignTo24(src, src24);
  ResizeBitmap(src24, dst24, 9, 30);
  AssignTo24(expected, expected24);
  EXPECT_EQ(dst24, expected24);
  ResizeBitmap(src24, src24, 9, 30);
  EXPECT_EQ(src24, expected24);

  Resize32(src, dst, 0, 5);
  EXPECT_TRUE(dst.Empty());
  ResizeBitmap(src24, dst24, 4, -1);
  EXPECT_TRUE(dst24.Empty());
}

TEST(FitTest, FitSize) {
  struct Case {
    int w, h, rw, rh, ew, eh;
  } cases[] = {
      {640, 480, 100, 100, 100, 75},   {3264, 2448, 640, 480, 639, 479},
      {1000, 500, 640, 480, 640, 320}, {320, 240, 640, 480, 640, 480},
      {641, 481, 640, 480, 639, 480},  {0, 480, 640, 480, 0, 0},
      {640, 0, 640, 480, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitSize(c.w, c.h, MakeRect(10, 20, 10 + c.rw, 20 + c.rh)), (TSize{c.ew, c.eh}))
        << c.w << "x" << c.h << " into " << c.rw << "x" << c.rh;
}

TEST(FitTest, FitIntoRect) {
  const TBitmap32 src = RandomBitmap(40, 30, 8);
  TBitmap32 expected;
  Resize32(src, expected, 20, 15);

  TBitmap32 dst32;
  FitIntoRect(src, dst32, MakeRect(0, 0, 20, 20));
  EXPECT_EQ(dst32, expected);

  TBitmap24 dst24, expected24, src24;
  AssignTo24(expected, expected24);
  FitIntoRect(src, dst24, MakeRect(0, 0, 25, 15));
  EXPECT_EQ(dst24, expected24);
  AssignTo24(src, src24);
  FitIntoRect(src24, dst24, MakeRect(0, 0, 20, 16));
  EXPECT_EQ(dst24, expected24);

  // A 0-sized source leaves the destination as it was.
  const TBitmap32 keep32 = RandomBitmap(3, 2, 1);
  dst32 = keep32;
  FitIntoRect(TBitmap32(), dst32, MakeRect(0, 0, 20, 20));
  EXPECT_EQ(dst32, keep32);
  TBitmap24 keep24;
  AssignTo24(keep32, keep24);
  dst24 = keep24;
  FitIntoRect(TBitmap32(), dst24, MakeRect(0, 0, 20, 20));
  EXPECT_EQ(dst24, keep24);
  FitIntoRect(TBitmap24(), dst24, MakeRect(0, 0, 20, 20));
  EXPECT_EQ(dst24, keep24);
}

TEST(CropTest, CropRect) {
  struct Case {
    int w, h, aw, ah;
    TRect expected;
  } cases[] = {
      {640, 480, 1, 1, {80, 0, 560, 480}},
      {640, 480, 4, 3, {0, 0, 640, 480}},
      {480, 640, 3, 2, {0, 160, 480, 480}},
      {641, 480, 1, 1, {80, 0, 561, 480}},
      {640, 480, 0, 1, {0, 0, 640, 480}},
      {640, 480, 3, -2, {0, 0, 640, 480}},
      {40000, 30000, 100000, 1, {0, 14999, 40000, 15001}},  // products beyond 32 bits
  };
  for (const Case& c : cases)
    EXPECT_EQ(CropRect(c.w, c.h, c.aw, c.ah), c.expected)
        << c.w << "x" << c.h << " " << c.aw << ":" << c.ah;
}

TEST(CropTest, CropToAspectKeepsTheCentre) {
  const TBitmap32 src = RandomBitmap(6, 4, 4);
  TBitmap32 dst;
  CropToAspect(src, dst, 1, 1);
  ASSERT_EQ(dst.Width(), 4);
  ASSERT_EQ(dst.Height(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Pixel(x, y), src.Pixel(x + 1, y));

  TBitmap32 same = src;
  CropToAspect(same, same, 1, 1);
  EXPECT_EQ(same, dst);
  CropToAspect(src, dst, 0, 0);
  EXPECT_EQ(dst, src);
  CropToAspect(TBitmap32(), dst, 1, 1);
  EXPECT_TRUE(dst.Empty());
}

}  // namespace
}  // namespace zb
