// SPDX-License-Identifier: GPL-3.0-or-later
// The picture formats read through libvips: PNG, WebP, TIFF, HEIC and AVIF.
//
// Each format is told by its first bytes and decoded by its own libvips
// loader, never by libvips' guess. The picture comes out upright (its
// orientation tag applied; HEIC and AVIF are turned by libheif from their
// own transform boxes), as 8-bit sRGB: an embedded colour profile is
// converted, 16-bit and grey pictures are brought to 8-bit colour, and
// transparency is laid over black, the background of an empty cell. Only the
// first page of a TIFF and the first frame of a WebP are read.
//
// The size the header claims is checked before any pixel is decoded, with
// the limits of the JPEG decoder: at most kJpegMaxPixels stored and
// kJpegMaxOutputPixels decoded pixels, a byte of file per
// kJpegMaxPixelsPerByte pixels above kJpegSizeCheckedAbove, and at most
// kJpegMaxDecoderBytes for what a decoder holds at once: the whole picture
// for HEIC, AVIF, WebP and an interlaced PNG, one strip or tile of a TIFF.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "bitmap32.h"
#include "image_files.h"

namespace zb {

// Starts libvips once per program (no operation cache; loaders that libvips
// itself calls untrusted are blocked; its warnings are not printed). Raises
// ImageFileError when libvips cannot start.
void StartVips();

// The format of the first bytes of a file (at least 16 of them for HEIC and
// AVIF, whose brands follow): iftPng, iftWebp, iftTiff, iftHeic, iftAvif or
// iftOther.
ImageFileType VipsTypeOf(std::span<const std::uint8_t> head);

// Width and height of such a picture from its header, as stored (before
// the orientation tag is applied; HEIC and AVIF as libheif turns them);
// (0, 0) when the header cannot be read.
std::pair<std::int32_t, std::int32_t> VipsPictureSize(std::span<const std::uint8_t> bytes);

// The reduction at which the picture in `bytes`, of the stored size width x
// height, is decoded to keep both sides at least minSide pixels, at most
// 1/maxScale: 1, 2, 4 or 8 for a WebP (decoded reduced by libwebp) and for a
// TIFF that holds the reduced page, 1 for the others.
int VipsScaleAtLeast(std::span<const std::uint8_t> bytes, std::uint32_t width, std::uint32_t height,
                     int minSide, int maxScale = 8);

// Decodes the picture in `bytes` (of a type VipsTypeOf names) into `bitmap`
// (alpha 255), at 1/scale of its size where the format allows it (scale 1,
// 2, 4 or 8), or, when minSide is above 0, as VipsScaleAtLeast says. A
// multi-page TIFF that holds the reduced page (a pyramid) is read from that
// page. Returns the reduction used. On error the bitmap is unchanged and
// ImageFileError is raised, its message starting with `name`.
int DecodeVips(std::span<const std::uint8_t> bytes, TBitmap32& bitmap, std::string_view name,
               int scale = 1, int minSide = 0, int maxScale = 8);

}  // namespace zb
