// SPDX-License-Identifier: GPL-3.0-or-later
// The picture-file loaders: type detection by content, the loaders by
// content and by extension, and a save of what was loaded.
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zb;
  for (const char* name : {"input.bmp", "input.jpg"}) {
    const fuzz::fs::path file = fuzz::InputFile(name, data, size);
    try {
      DetectImageFileType(file);
      TBitmap32 a;
      LoadImageFile32AtLeast(a, file, 32);
      TBitmap24 b;
      LoadImageFile24(b, file);
      TBitmap32 c;
      LoadPicture32(c, file);
      if (!c.Empty() && std::int64_t(c.Width()) * c.Height() < 1 << 20)
        SaveBitmap32(c, fuzz::ScratchFolder() / "saved.bmp");
    } catch (const ImageFileError&) {
    }
  }
  return 0;
}
