// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG reading and writing through libjpeg.
//
// The decoders turn every colour model libjpeg knows (YCbCr, RGB, greyscale,
// CMYK and YCCK, Adobe-inverted or not) into opaque RGB pixels, optionally at
// a reduced scale. Damaged data raises ImageFileError whose message starts
// with the name given by the caller (normally the file path).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap24.h"
#include "bitmap32.h"

namespace zb {

// Largest picture the decoders accept, in pixels of the stored image.
inline constexpr std::uint64_t kJpegMaxPixels = 400'000'000;
// Pictures above kJpegSizeCheckedAbove pixels must also come with at least
// one byte of data per kJpegMaxPixelsPerByte pixels, so that a few hundred
// bytes claiming a gigantic picture are refused before any pixel memory is
// allocated. Even a flat grey picture takes about one byte per 64 pixels
// with the usual tables, and a few hundred pixels per byte with optimised
// ones, well inside the limit.
inline constexpr std::uint64_t kJpegSizeCheckedAbove = std::uint64_t(1) << 26;
inline constexpr std::uint64_t kJpegMaxPixelsPerByte = 4096;
// Most memory libjpeg may need for one picture beyond its output rows: a
// progressive (or other multi-scan) file is decoded from a buffer of all its
// coefficients, two bytes per sample of the stored picture whatever the
// output scale (a 20000 x 19999 colour picture needs 1.2 GB). A picture
// needing more is refused before anything is allocated.
inline constexpr std::uint64_t kJpegMaxDecoderBytes = std::uint64_t(256) << 20;
// Largest picture the decoders put out, in pixels after the reduction
// (400 MB as 32-bit pixels).
inline constexpr std::uint64_t kJpegMaxOutputPixels = 100'000'000;

// Decodes a JPEG held in memory at 1/scale of its size (scale 1, 2, 4 or 8;
// the sides are rounded up; other values are clamped to 1..8 and get the
// nearest scaling in eighths that is not smaller). `bitmap` receives the
// picture with alpha 255; on error it is left unchanged and ImageFileError
// is raised, its message starting with `name`.
//
// A picture with an EXIF orientation tag (2..8) is turned and mirrored as
// the tag says, so it comes out as its owner sees it (sides swapped for a
// quarter turn); also at reduced scale.
//
// Data that ends before the picture is complete (a truncated file, or a scan
// cut short by a marker) decodes with the missing rows grey, as image viewers
// show it; libjpeg's warning is then kept for TakeJpegWarning. Warnings about
// harmless oddities (stray bytes between markers and the like) are ignored.
void DecodeJpeg(std::span<const std::uint8_t> data, TBitmap32& bitmap, int scale = 1,
                std::string_view name = "JPEG data");
void DecodeJpeg(std::span<const std::uint8_t> data, TBitmap24& bitmap, int scale = 1,
                std::string_view name = "JPEG data");

// The premature-end warning of the last successful decode on the calling
// thread ("Premature end of JPEG file"), empty when it had none; cleared by
// reading it and by the next decode.
std::string TakeJpegWarning();

// As DecodeJpeg, at the smallest scale (1, 1/2, 1/4 or 1/8) that keeps both
// sides at least `minSide` pixels (full size when the picture is smaller).
// The reduction is at most 1/maxScale. Returns the reduction used: 1, 2, 4
// or 8.
int DecodeJpegAtLeast(std::span<const std::uint8_t> data, TBitmap32& bitmap, int minSide,
                      std::string_view name = "JPEG data", int maxScale = 8);
// The reduction DecodeJpegAtLeast uses for a JPEG of width x height pixels
// (as its frame header gives them, before any orientation tag is applied);
// minSide above 0.
int JpegScaleAtLeast(std::uint32_t width, std::uint32_t height, int minSide, int maxScale = 8);

// Baseline (or progressive) JPEG of the picture; alpha is ignored. Quality
// 1..100 (values outside are clamped). An empty bitmap raises ImageFileError.
std::vector<std::uint8_t> EncodeJpeg(const TBitmap32& bitmap, int quality,
                                     bool progressive = false);
std::vector<std::uint8_t> EncodeJpeg(const TBitmap24& bitmap, int quality,
                                     bool progressive = false);

// EncodeJpeg written to `path` in one piece; ImageFileError naming the file
// when it cannot be written.
void SaveJpeg(const TBitmap32& bitmap, const std::filesystem::path& path, int quality,
              bool progressive = false);
void SaveJpeg(const TBitmap24& bitmap, const std::filesystem::path& path, int quality,
              bool progressive = false);

}  // namespace zb
