// SPDX-License-Identifier: GPL-3.0-or-later
// PNG in memory through libpng, for pictures that must come back exactly as
// they were stored (the signature cache's small pictures).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "bitmap32.h"

namespace zb {

// The picture as PNG data, all four channels, compressed for speed rather
// than size.
std::vector<std::uint8_t> EncodePng(const TBitmap32& bitmap);

// Decodes PNG data into `bitmap` (any PNG colour type comes out as 32-bit
// pixels). A picture of more than `maxPixels` is refused before its pixels
// are allocated. On error `bitmap` is left unchanged and ImageFileError is
// raised, its message starting with `name`.
void DecodePng(std::span<const std::uint8_t> data, TBitmap32& bitmap, std::uint64_t maxPixels,
               std::string_view name = "PNG data");

}  // namespace zb
