// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing picture files: the type test by content, the loaders
// into 32- and 24-bit bitmaps, and the 32-bit BMP writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap24.h"
#include "bitmap32.h"

namespace zb {

// A file that cannot be read, or whose content is damaged. The message
// names the file.
class ImageFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// BMP and JPEG are read by the program's own codecs, the others through
// libvips (vips_codec.h).
enum ImageFileType : int {
  iftJpeg = 1,
  iftBmp = 2,
  iftOther = 3,
  iftPng = 4,
  iftWebp = 5,
  iftTiff = 6,
  iftHeic = 7,  // HEIF with HEVC pictures (.heic, .heif)
  iftAvif = 8,  // HEIF with AV1 pictures
};

// "JPEG", "BMP", "PNG", "WebP", "TIFF", "HEIC", "AVIF"; "" for iftOther.
const char* ImageFileTypeName(ImageFileType type);

// The extensions of the pictures read through libvips, which the folder
// scans take beside their own (".JPG", ".BMP", ...): upper case with the
// dot, ".PNG", ".WEBP", ".TIF", ".TIFF", ".HEIC", ".HEIF", ".AVIF".
const std::vector<std::string>& VipsPictureExtensions();
// True when `upperExtension` (upper case, with the dot) is one of them.
bool IsVipsPictureExtension(std::string_view upperExtension);
// The same extensions as patterns for a file dialog's filter, lower case:
// "*.png *.webp *.tif *.tiff *.heic *.heif *.avif".
std::string VipsPicturePatterns();

// Largest file the picture loaders read (photos, main images, masks): the
// whole file is held in memory while it is decoded. Its picture may have at
// most kJpegMaxOutputPixels pixels as decoded, of whatever type. Pictures
// the project wrote itself (LoadPicture32 of its pages) may be as large as
// a BMP of kBmpMaxPixels.
inline constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t(256) << 20;

// 2 when the file starts with "BM"; 1 when it starts with FF D8 and ends
// exactly with FF D9; PNG, WebP, TIFF, HEIC or AVIF by the signature their
// first bytes carry; 3 otherwise, also for a missing or empty file and for
// a folder.
// A file that exists but cannot be opened raises ImageFileError.
ImageFileType DetectImageFileType(const std::filesystem::path& path);

// A picture of any of the types above by content into `bitmap` (alpha 255),
// upright by its orientation tag. For any other content the bitmap is left
// unchanged. A damaged file raises ImageFileError and leaves
// the bitmap unchanged.
void LoadImageFile32(TBitmap32& bitmap, const std::filesystem::path& path);

// As LoadImageFile32, decoding a JPEG at 1/scale of its size (scale 1, 2, 4
// or 8; the codec rounds the sides up), a WebP or a pyramidal TIFF likewise
// (sides rounded down). The other types load at full size.
void LoadImageFile32Scaled(TBitmap32& bitmap, const std::filesystem::path& path, int scale);

// As LoadImageFile32, decoding a JPEG (or a WebP, or a pyramidal TIFF) at the
// smallest scale (1, 1/2, 1/4, 1/8) that keeps both sides at least `minSide`
// pixels, for callers that need only a small picture, and reducing at most to
// 1/maxScale. Returns the reduction used: 1, 2, 4 or 8 (1 also for the types
// that load at full size and when nothing was loaded).
int LoadImageFile32AtLeast(TBitmap32& bitmap, const std::filesystem::path& path, int minSide,
                           int maxScale = 8);

// The bytes of a picture file, for callers that decode one file more than
// once: false when the file does not exist (or is a folder), ImageFileError
// when it cannot be read.
bool ReadPictureFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);
// LoadImageFile32AtLeast on the bytes of the file `path` (which only names
// the file in messages).
int DecodePicture32AtLeast(TBitmap32& bitmap, std::span<const std::uint8_t> bytes,
                           const std::filesystem::path& path, int minSide, int maxScale = 8);
// The reduction DecodePicture32AtLeast uses for the picture in `bytes`,
// whose stored size (before any orientation tag) is width x height.
int PictureScaleAtLeast(std::span<const std::uint8_t> bytes, std::uint32_t width,
                        std::uint32_t height, int minSide, int maxScale = 8);

// The same test and loaders into a 24-bit bitmap (the batch tools).
void LoadImageFile24(TBitmap24& bitmap, const std::filesystem::path& path);

// Loads a picture choosing the format by the file extension (.bmp, .dib,
// .jpg, .jpeg, case-insensitive); any other extension, a missing file or a
// damaged one raises ImageFileError.
void LoadPicture32(TBitmap32& bitmap, const std::filesystem::path& path);

// Writes an uncompressed 32-bit BMP (file header + 40-byte info header,
// bottom-up rows, `pixelsPerMetre` in both resolution fields), streamed row
// by row into a temporary file that replaces the old one when complete.
// Raises ImageFileError when the file cannot be written; the old file is
// then unchanged.
void SaveBitmap32(const TBitmap32& bitmap, const std::filesystem::path& path,
                  std::int32_t pixelsPerMetre = 0);

}  // namespace zb
