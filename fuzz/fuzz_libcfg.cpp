// SPDX-License-Identifier: GPL-3.0-or-later
// libcfg.cfg: read as a library's configuration, listed, counted and used
// to resolve the entries of a small list.
#include <cstdint>

#include "fuzz_support.h"
#include "library/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zb;
  const fuzz::fs::path root = fuzz::ScratchFolder() / "PhotoLibs";
  const fuzz::fs::path library = root / "lib";
  fuzz::fs::create_directories(library);
  WriteFileBytes(library / "libcfg.cfg", fuzz::AsText(data, size));
  WriteFileBytes(library / "filelist.lst", "3,4\r\n0,1,a.jpg\r\n0,2,/b.bmp\r\n");
  const Tlibcfg config = ReadLibraryConfig(library / "libcfg.cfg");
  ResolveEntry("a.jpg", config);
  ListLibraries(root, 30);
  try {
    CountSelection({library.string()}, 3);
    BuildCellImageList({library.string()}, {}, {});
  } catch (const LibraryError&) {
  }
  return 0;
}
