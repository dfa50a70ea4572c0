// SPDX-License-Identifier: GPL-3.0-or-later
// project.LYS: the input replaces the layout of a tiny project at stage 1,
// which is then opened and drawn from that layout.
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zb::fuzz::Tiny().WriteSeeds("project.LYS");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zb::fuzz::TinyProject& tiny = zb::fuzz::Tiny();
  tiny.Reset(1);
  zb::WriteFileBytes(tiny.Folder() / "project.LYS", zb::fuzz::AsText(data, size));
  tiny.OpenAndRender();
  return 0;
}
