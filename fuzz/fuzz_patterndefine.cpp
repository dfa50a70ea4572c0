// SPDX-License-Identifier: GPL-3.0-or-later
// patterndefine.ini: the mask catalogue over the input; every pattern it
// names is loaded, counted on a small canvas and laid out as layers.
#include <cstdint>

#include "fuzz_support.h"
#include "model/mask_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zb;
  const fuzz::fs::path masks = fuzz::ScratchFolder() / "masks";
  fuzz::fs::create_directories(masks);
  WriteFileBytes(masks / "patterndefine.ini", fuzz::AsText(data, size));
  const TMaskCatalogue catalogue(masks);
  const int maskCount = std::min(catalogue.MaskCount(), 2);
  for (int m = 1; m <= maskCount; ++m) {
    catalogue.MaskName(m);
    catalogue.MaskOverviewFile(m);
    const int patterns = std::min(catalogue.PatternCount(m), 2);
    for (int p = 1; p <= patterns; ++p) {
      catalogue.PatternName(m, p);
      catalogue.PatternOverviewFile(m, p);
      TzbProject07 project;
      project.MosaicWidth = 64;
      project.MosaicHeight = 48;
      project.CellWidth = project.CellHeight = 16;
      project.Pattern = catalogue.LoadPattern(m, p);
      TMaskShapes shapes{};
      LoadMaskShapes(project.Pattern, shapes);
      // Every cell gets a colour signature of the main image, which costs
      // far more than the layout itself: a few dozen cells cover the layout.
      if (project.CountPatternCells(project.Pattern) > 48) continue;
      TBitmap32 main(16, 12, Color32(10, 20, 30));
      try {
        project.BuildLayers(main, NoProgress());
      } catch (const std::exception&) {
      }
    }
  }
  return 0;
}
