// SPDX-License-Identifier: GPL-3.0-or-later
// Windows / OS/2 bitmap files.
//
// The reader takes 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed,
// with bit-field masks, or RLE4 / RLE8 compressed, bottom-up or top-down,
// with any of the header versions (12-byte core, 40-byte info, 52, 56, 108
// and 124 bytes). Pixels come out opaque: alpha in the file is ignored.
// The writer produces the plain 32-bit form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "bitmap32.h"

namespace zb {

// Largest picture the reader accepts (1 GB of pixels).
inline constexpr std::uint64_t kBmpMaxPixels = std::uint64_t(1) << 28;

// RLE data may leave any part of the picture undescribed (a delta jump or an
// early end-of-bitmap), so its size says little about the picture size. An
// RLE picture must still not exceed this many pixels per byte of the file
// (about four times what 255-pixel runs could cover); below kBmpRleFreePixels
// pixels the file size is not looked at.
inline constexpr std::uint64_t kBmpRlePixelsPerByte = 1020;
inline constexpr std::uint64_t kBmpRleFreePixels = std::uint64_t(1) << 20;
// A picture of more than kBmpSizeCheckedAbove pixels (256 MB decoded) must
// come with at least one byte of file per pixel, whatever its format, so
// that a small file (RLE moves, one bit per pixel) cannot make the reader
// allocate the gigabyte kBmpMaxPixels allows. The 24- and 32-bit pictures
// the programs write always have their data.
inline constexpr std::uint64_t kBmpSizeCheckedAbove = std::uint64_t(1) << 26;

// Decodes a whole BMP file held in memory into `bitmap` (alpha 255).
// Pixels an RLE file does not describe are black, also when its data ends
// early; runs and literals past a row's end, rows past the last one and
// moves out of the picture are dropped. Damaged or unsupported
// data raises ImageFileError with a message starting with `name`, and the
// bitmap is left unchanged; so does a picture of more than `maxPixels`.
void DecodeBmp(std::span<const std::uint8_t> data, TBitmap32& bitmap,
               std::string_view name = "BMP data", std::uint64_t maxPixels = kBmpMaxPixels);

// A complete 32-bit BMP file: 14-byte file header, 40-byte info header, rows
// bottom-up from offset 54, each pixel B, G, R, A with the bitmap's alpha;
// the resolution fields hold `pixelsPerMetre`. An empty bitmap raises
// ImageFileError.
std::vector<std::uint8_t> EncodeBmp32(const TBitmap32& bitmap, std::int32_t pixelsPerMetre = 0);

// The same file in pieces, for writers that stream it: the two headers, then
// file row `row` (0 = the bottom row of the picture) into `out`, which holds
// 4 x width bytes.
inline constexpr std::size_t kBmp32HeaderSize = 54;
std::array<std::uint8_t, kBmp32HeaderSize> Bmp32Header(const TBitmap32& bitmap,
                                                       std::int32_t pixelsPerMetre = 0);
void Bmp32Row(const TBitmap32& bitmap, int row, std::uint8_t* out);

}  // namespace zb
