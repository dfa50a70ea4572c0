// SPDX-License-Identifier: GPL-3.0-or-later
#include "png_codec.h"

#include <png.h>

#include <zlib.h>

#include <csetjmp>

#include <string>

#include "image_files.h"

namespace zb {

namespace {

// Frees libpng's state of a simplified-API image on every way out.
struct TPngImage {
  png_image image{};
  TPngImage() { image.version = PNG_IMAGE_VERSION; }
  ~TPngImage() { png_image_free(&image); }
  TPngImage(const TPngImage&) = delete;
  TPngImage& operator=(const TPngImage&) = delete;
};

}  // namespace

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// The writing proper, where libpng may leave by longjmp: no object with a
// destructor lives in this frame. False on an error.
bool WritePng(png_structp png, png_infop info, const TBitmap32& bitmap, std::vector<std::uint8_t>* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendToVector, nullptr);
  // Speed first: Huffman codes alone after the filter that suits pictures
  // best for its cost (on photographs as small as a third faster than the
  // fastest deflate with matches, and no larger).
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_HUFFMAN_ONLY);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  // An opaque picture (every photo read from a JPEG) is written without its
  // alpha bytes; a reader fills them in opaque again.
  bool opaque = true;
  for (int y = 0; y < bitmap.Height() && opaque; ++y) {
    const TColor32* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) opaque &= (row[x] >> 24) == 0xFF;
  }
  png_set_IHDR(png, info, png_uint_32(bitmap.Width()), png_uint_32(bitmap.Height()), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  png_set_bgr(png);  // TColor32 in memory: B, G, R, A
  if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < bitmap.Height(); ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(bitmap.ScanLine(y)));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const TBitmap32& bitmap) {
  if (bitmap.Empty()) return {};
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool written = png && info && WritePng(png, info, bitmap, &out);
  png_destroy_write_struct(&png, &info);
  if (!written) throw ImageFileError("PNG data: cannot write the picture");
  return out;
}

void DecodePng(std::span<const std::uint8_t> data, TBitmap32& bitmap, std::uint64_t maxPixels,
               std::string_view name) {
  TPngImage png;
  const auto fail = [&](const char* what) {
    throw ImageFileError(std::string(name) + ": " + (what && *what ? what : "not a PNG picture"));
  };
  if (!png_image_begin_read_from_memory(&png.image, data.data(), data.size())) fail(png.image.message);
  if (png.image.width == 0 || png.image.height == 0 ||
      std::uint64_t(png.image.width) * png.image.height > maxPixels)
    fail("picture too large");
  png.image.format = PNG_FORMAT_BGRA;
  TBitmap32 out(int(png.image.width), int(png.image.height), 0);
  if (!png_image_finish_read(&png.image, nullptr, out.Bits(), 0, nullptr)) fail(png.image.message);
  bitmap = std::move(out);
}

}  // namespace zb
