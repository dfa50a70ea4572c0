// SPDX-License-Identifier: GPL-3.0-or-later
// PNG in memory: pictures come back exactly, oversized and damaged data are
// refused before anything is allocated or changed.
#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/image_files.h"
#include "imaging/png_codec.h"
#include "random_bitmap.h"

namespace zb {
namespace {

// With their alpha bytes, opaque (written without them) or all but the last
// pixel opaque.
TEST(Png, PicturesComeBackExactly) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{85, 64}, std::pair{7, 300}})
    for (const int alpha : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " alpha " + std::to_string(alpha));
      TBitmap32 picture = testing::RandomBitmap(w, h, unsigned(w * h));
      if (alpha > 0)
        for (int k = 0; k < w * h; ++k) picture.Bits()[k] |= 0xFF000000u;
      if (alpha == 2) picture.Bits()[w * h - 1] &= 0x7FFFFFFFu;
      TBitmap32 back;
      DecodePng(EncodePng(picture), back, std::uint64_t(w) * std::uint64_t(h));
      ASSERT_EQ(back.Width(), w);
      ASSERT_EQ(back.Height(), h);
      EXPECT_TRUE(std::equal(picture.Bits(), picture.Bits() + w * h, back.Bits()));
    }
}

TEST(Png, RefusesOversizedAndDamagedData) {
  const std::vector<std::uint8_t> data = EncodePng(testing::RandomBitmap(40, 30, 5));
  TBitmap32 kept(3, 3, 0x12345678u);
  const auto refused = [&](std::span<const std::uint8_t> bytes, std::uint64_t limit) {
    try {
      DecodePng(bytes, kept, limit, "cached picture");
    } catch (const ImageFileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("cached picture: ", 0), 0u) << e.what();
      return kept.Width() == 3 && kept.Pixel(1, 1) == 0x12345678u;
    }
    return false;
  };
  EXPECT_TRUE(refused(data, 40 * 30 - 1));
  EXPECT_TRUE(refused(std::span(data).first(data.size() / 2), 40 * 30));
  std::vector<std::uint8_t> garbage(data.size(), 0x5A);
  EXPECT_TRUE(refused(garbage, 40 * 30));
  EXPECT_TRUE(refused({}, 40 * 30));
}

}  // namespace
}  // namespace zb
