// SPDX-License-Identifier: GPL-3.0-or-later
// 24-bit bitmaps (B, G, R per pixel), the picture type of the batch tools.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap32.h"

namespace zb {

class TBitmap24 {
 public:
  TBitmap24() = default;
  TBitmap24(int width, int height) { SetSize(width, height); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // New size, every pixel black. Negative sizes count as 0.
  void SetSize(int width, int height);

  // Three bytes per pixel, B, G, R, rows packed without padding.
  std::uint8_t* ScanLine(int y) { return bytes_.data() + std::size_t(y) * width_ * 3; }
  const std::uint8_t* ScanLine(int y) const {
    return bytes_.data() + std::size_t(y) * width_ * 3;
  }
  TColor32 Pixel(int x, int y) const {
    const std::uint8_t* p = ScanLine(y) + std::size_t(x) * 3;
    return Color32(p[2], p[1], p[0]);
  }
  void SetPixel(int x, int y, TColor32 c) {
    std::uint8_t* p = ScanLine(y) + std::size_t(x) * 3;
    p[0] = std::uint8_t(BlueOf(c));
    p[1] = std::uint8_t(GreenOf(c));
    p[2] = std::uint8_t(RedOf(c));
  }

  friend bool operator==(const TBitmap24&, const TBitmap24&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> bytes_;
};

// Conversions between the two pixel formats; alpha becomes 255 / is dropped.
void AssignTo32(const TBitmap24& src, TBitmap32& dst);
void AssignTo24(const TBitmap32& src, TBitmap24& dst);

}  // namespace zb
