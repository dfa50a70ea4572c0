// SPDX-License-Identifier: GPL-3.0-or-later
#include "png_codec.h"

#include <png.h>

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

std::vector<std::uint8_t> EncodePng(const TBitmap32& bitmap) {
  if (bitmap.Empty()) return {};
  TPngImage png;
  png.image.width = png_uint_32(bitmap.Width());
  png.image.height = png_uint_32(bitmap.Height());
  png.image.format = PNG_FORMAT_BGRA;  // TColor32 in memory: B, G, R, A
  png.image.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, bitmap.Bits(), 0, nullptr))
    throw ImageFileError(std::string("PNG data: ") + png.image.message);
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, bitmap.Bits(), 0, nullptr))
    throw ImageFileError(std::string("PNG data: ") + png.image.message);
  out.resize(size);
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
