// SPDX-License-Identifier: GPL-3.0-or-later
// project.ZB8: the input replaces the settings of a tiny rendered project,
// which is then opened and rendered as the programs do.
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zb::fuzz::Tiny().WriteSeeds("project.ZB8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zb::fuzz::TinyProject& tiny = zb::fuzz::Tiny();
  tiny.Reset(2);
  zb::WriteFileBytes(tiny.Zb8(), zb::fuzz::AsText(data, size));
  tiny.OpenAndRender();
  return 0;
}
