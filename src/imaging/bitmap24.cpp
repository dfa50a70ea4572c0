// SPDX-License-Identifier: GPL-3.0-or-later
#include "bitmap24.h"

#include <algorithm>

namespace zb {

// Sizes 24-bit bitmaps and converts them to and from 32-bit ones row by row. Both conversions
// resize the target first, so its old pixels are lost, and swap between B, G, R bytes and packed
// colours.
void TBitmap24::SetSize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // A zero side empties both, so 5 x 0 is stored as 0 x 0.
  if (width_ == 0 || height_ == 0) width_ = height_ = 0;
  bytes_.assign(std::size_t(width_) * height_ * 3, 0);
}

void AssignTo32(const TBitmap24& src, TBitmap32& dst) {
  dst.SetSize(src.Width(), src.Height());
  for (int y = 0; y < src.Height(); ++y) {
    const std::uint8_t* s = src.ScanLine(y);
    TColor32* d = dst.ScanLine(y);
    for (int x = 0; x < src.Width(); ++x, s += 3) d[x] = Color32(s[2], s[1], s[0]);
  }
}

void AssignTo24(const TBitmap32& src, TBitmap24& dst) {
  dst.SetSize(src.Width(), src.Height());
  for (int y = 0; y < src.Height(); ++y) {
    const TColor32* s = src.ScanLine(y);
    std::uint8_t* d = dst.ScanLine(y);
    for (int x = 0; x < src.Width(); ++x, d += 3) {
      d[0] = std::uint8_t(BlueOf(s[x]));
      d[1] = std::uint8_t(GreenOf(s[x]));
      d[2] = std::uint8_t(RedOf(s[x]));
    }
  }
}

}  // namespace zb
