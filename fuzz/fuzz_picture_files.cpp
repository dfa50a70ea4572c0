// SPDX-License-Identifier: GPL-3.0-or-later
// The picture-file loaders: type detection by content, the loaders by
// content and by extension, and a save of what was loaded. Each loader runs
// on its own: one refusing a picture (the photo loaders' smaller size limit)
// does not keep the others from trying it.
#include <cstdint>

#include "fuzz_support.h"

namespace {

template <class Load>
void Try(Load load) {
  try {
    load();
  } catch (const zb::ImageFileError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zb::fuzz::WritePictureSeeds(true, true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zb;
  for (const char* name : {"input.bmp", "input.jpg"}) {
    const fuzz::fs::path file = fuzz::InputFile(name, data, size);
    Try([&] { DetectImageFileType(file); });
    Try([&] {
      TBitmap32 a;
      LoadImageFile32AtLeast(a, file, 32);
    });
    Try([&] {
      TBitmap24 b;
      LoadImageFile24(b, file);
    });
    Try([&] {
      TBitmap32 c;
      LoadPicture32(c, file);
      if (!c.Empty() && std::int64_t(c.Width()) * c.Height() < 1 << 20)
        SaveBitmap32(c, fuzz::ScratchFolder() / "saved.bmp");
    });
  }
  return 0;
}
