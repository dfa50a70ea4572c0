// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG decoder on arbitrary bytes, at full and reduced scale and into both
// bitmap kinds.
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zb::fuzz::WritePictureSeeds(true, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const int scale = size > 0 ? 1 << (data[size - 1] % 4) : 1;
  try {
    zb::TBitmap32 bitmap;
    zb::DecodeJpeg(bytes, bitmap, scale);
    zb::TakeJpegWarning();
    zb::DecodeJpegAtLeast(bytes, bitmap, 16);
  } catch (const zb::ImageFileError&) {
  }
  try {
    zb::TBitmap24 bitmap;
    zb::DecodeJpeg(bytes, bitmap, 1);
  } catch (const zb::ImageFileError&) {
  }
  return 0;
}
