// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "library/signature.h"

namespace zb {
namespace {

TEST(Signature, CubeIndex) {
  struct Case {
    int r, g, b, index;
  } cases[] = {{255, 255, 255, 215}, {0, 0, 0, 0},     {255, 0, 0, 5},
               {0, 0, 255, 180},     {200, 100, 50, 9}, {50, 51, 102, 2 * 36 + 1 * 6 + 0}};
  for (const Case& c : cases) EXPECT_EQ(CubeIndex(c.r, c.g, c.b), c.index) << c.r << "," << c.g;
}

TEST(Signature, UniformPhoto) {
  const TBitmap32 photo(300, 170, Color32(200, 100, 50));
  const ColorSignature s = ComputeSignature(photo);
  EXPECT_EQ(s[0], 9);
  for (int i = 1; i < kSignatureSize; ++i) ASSERT_EQ(s[i], PackColor(124, 200, 100, 50)) << i;
  // Luminance lowest, then red, green, blue.
  EXPECT_EQ(std::uint32_t(s[1]), 124u + 200u * 256u + 100u * 65536u + 50u * 16777216u);
}

TEST(Signature, HalfBlackHalfWhite) {
  TBitmap32 photo(64, 64, Color32(0, 0, 0));
  photo.FillRect(TRect{32, 0, 64, 64}, Color32(255, 255, 255));
  const ColorSignature s = ComputeSignature(photo);
  // The integer means are 127, and so is their luminance.
  EXPECT_EQ(s[1], PackColor(127, 127, 127, 127));
  EXPECT_EQ(PackedR(s[1]), 127);
  EXPECT_EQ(PackedG(s[1]), 127);
  EXPECT_EQ(PackedB(s[1]), 127);
  EXPECT_EQ(s[2], PackColor(0, 0, 0, 0));
  EXPECT_EQ(s[3], PackColor(255, 255, 255, 255));
  EXPECT_EQ(s[4], PackColor(0, 0, 0, 0));
  EXPECT_EQ(s[22 + 3], PackColor(0, 0, 0, 0));    // 8 x 8 block row 0, column 3
  EXPECT_EQ(s[22 + 4], PackColor(255, 255, 255, 255));
  // Alpha plays no part.
  TBitmap32 clear = photo;
  clear.SetAlpha(0);
  EXPECT_EQ(ComputeSignature(clear), s);
}

TEST(Signature, LuminanceIsTheTruncatedWeightedSum) {
  // Every grey keeps its level (a slip of one appears at 63, 126, 215, 229,
  // 252 even in extended precision, and at 65 levels in double).
  for (int v = 0; v < 256; ++v) {
    const ColorSignature s = ComputeSignature(TBitmap32(16, 16, Color32(v, v, v)));
    ASSERT_EQ(s[1], PackColor(v, v, v, v)) << v;
  }
  struct Case {
    int r, g, b, y;
  } cases[] = {{255, 0, 0, 76}, {0, 255, 0, 149}, {0, 0, 255, 29}, {10, 20, 30, 18}, {100, 100, 0, 88}};
  for (const Case& c : cases)
    EXPECT_EQ(ComputeSignature(TBitmap32(8, 8, Color32(c.r, c.g, c.b)))[1], PackColor(c.y, c.r, c.g, c.b))
        << c.r << "," << c.g << "," << c.b;
}

TEST(Signature, EmptyPictureIsBlackAndProfileScalesY) {
  const ColorSignature black = ComputeSignature(TBitmap32());
  for (int i = 0; i < kSignatureSize; ++i) EXPECT_EQ(black[i], 0);
  const LuminanceProfile profile = ComputeLuminanceProfile(TBitmap32(10, 10, Color32(255, 255, 255)));
  for (float v : profile) EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST(Signature, RegionHalfOutsideTheCanvasIsBlackThere) {
  TBitmap32 main(100, 50, Color32(255, 255, 255));
  // Canvas 200 x 100: the main image is scaled up 2x.
  const ColorSignature s = RegionSignature(TRect{180, 0, 220, 40}, main, 200, 100);
  // Left half inside, right half outside; the 64 x 64 enlargement blends
  // the two halves where they meet.
  EXPECT_NEAR(PackedR(s[2]), 255, 4);
  EXPECT_NEAR(PackedR(s[3]), 0, 4);
  EXPECT_EQ(PackedR(s[22]), 255);      // 8 x 8 block far inside
  EXPECT_EQ(PackedR(s[22 + 7]), 0);    // 8 x 8 block far outside
  EXPECT_NEAR(PackedR(s[1]), 127, 2);
  // A rectangle wholly outside is black.
  EXPECT_EQ(RegionSignature(TRect{300, 300, 340, 340}, main, 200, 100)[1], 0);
  // An empty main image gives black signatures.
  TBitmap32 none;
  EXPECT_EQ(RegionSignature(TRect{0, 0, 40, 40}, none, 200, 100)[1], 0);
}

TEST(Signature, RegionFollowsTheMainImage) {
  // Left half red, right half blue; the cell over the right quarter is blue.
  TBitmap32 main(40, 40, Color32(255, 0, 0));
  main.FillRect(TRect{20, 0, 40, 40}, Color32(0, 0, 255));
  const ColorSignature s = RegionSignature(TRect{600, 0, 800, 800}, main, 800, 800);
  EXPECT_EQ(PackedB(s[1]), 255);
  EXPECT_EQ(PackedR(s[1]), 0);
}

TEST(Signature, Preview) {
  TBitmap32 photo(64, 64, Color32(0, 0, 0));
  photo.FillRect(TRect{32, 0, 64, 64}, Color32(200, 100, 50));
  const ColorSignature s = ComputeSignature(photo);
  TBitmap32 pic;
  SignaturePreview(pic, s, 4, false);
  ASSERT_EQ(pic.Width(), 64);
  EXPECT_EQ(pic.Pixel(10, 10), Color32(0, 0, 0));
  EXPECT_EQ(pic.Pixel(40, 50), Color32(200, 100, 50));
  SignaturePreview(pic, s, 64, true);
  EXPECT_EQ(pic.Pixel(63, 63), Color32(124, 124, 124));
  SignaturePreview(pic, s, 1, false);
  EXPECT_EQ(pic.Pixel(0, 0), Color32(100, 50, 25));
  SignaturePreview(pic, s, 7, false);
  EXPECT_EQ(pic.Width(), 64);
  EXPECT_EQ(pic.Height(), 64);
}

}  // namespace
}  // namespace zb
