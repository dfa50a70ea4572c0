// SPDX-License-Identifier: GPL-3.0-or-later
// The colour description of a picture scaled to 64 x 64: its colour-cube
// index, the whole average and the 2 x 2, 4 x 4 and 8 x 8 block averages.
#pragma once

#include <array>
#include <cstdint>

namespace zb {

// Luminance in the lowest byte, then red, green, blue.
using PackedColor = std::int32_t;

constexpr PackedColor PackColor(int y, int r, int g, int b) {
  return PackedColor(std::uint32_t(y & 0xFF) | (std::uint32_t(r & 0xFF) << 8) |
                     (std::uint32_t(g & 0xFF) << 16) | (std::uint32_t(b & 0xFF) << 24));
}
constexpr int PackedY(PackedColor c) { return int(std::uint32_t(c) & 0xFF); }
constexpr int PackedR(PackedColor c) { return int((std::uint32_t(c) >> 8) & 0xFF); }
constexpr int PackedG(PackedColor c) { return int((std::uint32_t(c) >> 16) & 0xFF); }
constexpr int PackedB(PackedColor c) { return int((std::uint32_t(c) >> 24) & 0xFF); }

constexpr int kSignatureSize = 86;

// Entry 0: cube index of the average; 1: the whole average; 2..5: 2 x 2
// blocks; 6..21: 4 x 4 blocks; 22..85: 8 x 8 blocks, each row by row.
struct ColorSignature {
  std::array<std::int32_t, kSignatureSize> Values{};
  std::int32_t& operator[](int i) { return Values[std::size_t(i)]; }
  std::int32_t operator[](int i) const { return Values[std::size_t(i)]; }
  friend bool operator==(const ColorSignature&, const ColorSignature&) = default;
};
static_assert(sizeof(ColorSignature) == 344);

}  // namespace zb
