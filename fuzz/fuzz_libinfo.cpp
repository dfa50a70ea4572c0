// SPDX-License-Identifier: GPL-3.0-or-later
// LibInfo.cls and LibInfo_R.cls: the input (split at its first byte's
// share) replaces the colour index of a tiny drawn project, which is then
// reopened; a multi-page view of it is drawn again.
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zb::fuzz::Tiny().WriteSeeds("LibInfo.cls");
  zb::fuzz::Tiny().WriteSeeds("LibInfo_R.cls");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zb;
  const fuzz::TinyProject& tiny = fuzz::Tiny();
  tiny.Reset(2);
  // Mostly LibInfo.cls alone; an input starting with 'R' also gives the
  // rotated table.
  std::string_view main = fuzz::AsText(data, size), rotated;
  if (size > 1 && data[0] == 'R') {
    const std::size_t cut = 1 + (size - 1) * data[1] / 256;
    main = fuzz::AsText(data + 1, cut - 1);
    rotated = fuzz::AsText(data + cut, size - cut);
    WriteFileBytes(tiny.Folder() / "LibInfo_R.cls", rotated);
  }
  WriteFileBytes(tiny.Folder() / "LibInfo.cls", main);
  if (size % 2) std::filesystem::remove(tiny.Folder() / "output.bmp");
  tiny.OpenAndRender();
  return 0;
}
