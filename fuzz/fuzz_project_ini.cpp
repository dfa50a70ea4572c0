// SPDX-License-Identifier: GPL-3.0-or-later
// project.ini: the input replaces the paths file of a tiny project, which is
// then version-checked, opened, saved again and rendered.
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zb::fuzz::Tiny().WriteSeeds("project.ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zb;
  const fuzz::TinyProject& tiny = fuzz::Tiny();
  tiny.Reset(2);
  WriteFileBytes(tiny.Folder() / "project.ini", fuzz::AsText(data, size));
  const int version = ReadProjectVersion(tiny.Zb8());
  if (version < 0 || version > 100) return 0;
  try {
    TzbProject07 p;
    std::vector<std::string> list;
    if (LoadProjectFiles(p, tiny.Zb8(), list)) SaveProjectFiles(p);
  } catch (const std::exception&) {
    return 0;
  }
  tiny.OpenAndRender();
  return 0;
}
