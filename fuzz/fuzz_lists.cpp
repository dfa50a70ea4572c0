// SPDX-License-Identifier: GPL-3.0-or-later
// filelist.lst and photo lists: a library with the input as its list is
// read and turned into a cell image list; the input is also read as a
// photo list and as a project's imglist.lst.
#include <cstdint>

#include "fuzz_support.h"
#include "library/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zb;
  const fuzz::fs::path library = fuzz::ScratchFolder() / "library";
  fuzz::fs::create_directories(library);
  WriteFileBytes(library / "filelist.lst", fuzz::AsText(data, size));
  try {
    const TPhotoGrid grid = LoadLibraryList(library.string());
    grid.Cell(0, grid.Rows - 2);
    BuildCellImageList({library.string()}, {}, fuzz::ScratchFolder());
  } catch (const LibraryError&) {
  }
  try {
    const std::vector<std::string> photos = ReadPhotoList(library / "filelist.lst");
    WritePhotoList(fuzz::ScratchFolder() / "photos.lst", photos);
  } catch (const LibraryError&) {
  }
  return 0;
}
