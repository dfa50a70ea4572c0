// SPDX-License-Identifier: GPL-3.0-or-later
// BMP decoder on arbitrary bytes.
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "imaging/bmp_codec.h"
#include "imaging/image_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Writes the BMP seeds only, and nothing unless ZB_FUZZ_SEEDS is set.
  zb::fuzz::WritePictureSeeds(false, true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zb::TBitmap32 bitmap;
  try {
    // ImageFileError is the normal refusal of bad bytes; another exception type escapes and ends
    // the run as a crash.
    zb::DecodeBmp(std::span<const std::uint8_t>(data, size), bitmap);
  } catch (const zb::ImageFileError&) {
  }
  return 0;
}
