// SPDX-License-Identifier: GPL-3.0-or-later
// The lists of the size calculator as the mode windows and the command line
// offer them: the paper sizes of each window, the pixels per inch, the fit
// modes, and the size of each window's page preview.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "imaging/resample.h"  // TSize

namespace zb {

// Which window's variant of the calculator runs.
enum class TSizeWindow { Beginner, Intermediate, Tile };

enum class TLengthUnit { Inch = 0, Cm = 1 };  // list "inch", "cm"
enum class TTileUnit { Inch = 0, Mm = 1 };    // list "inch", "mm"
enum class TFitMode { BestFit = 0, CropToFill = 1, StretchToFill = 2 };

struct TPaperEntry {
  std::string Text;  // as listed
  double Width = 0;  // inches, short side first; 0 for custom entries
  double Height = 0;
  bool Custom = false;  // a separator line or the custom entry: sizes come
                        // from the custom fields
};

// The paper list of a window: 22 entries in Beginner and Tile, 23 in
// Intermediate (a second separator after the 40" x 32" entry). The custom
// entry is the last one.
const std::vector<TPaperEntry>& PaperList(TSizeWindow window);
// A2 in Beginner (12) and Intermediate (13), the custom entry in Tile (21).
int DefaultPaperIndex(TSizeWindow window);
// The index of the entry a short name names, ignoring case: the first word
// of the text ("Letter", "Legal", "Tabloid", "A1".."A4", "B1".."B4",
// "Custom"), or width x height in inches for the inch sizes ("20x16",
// "24x16", ...). -1 when none does.
int FindPaper(TSizeWindow window, std::string_view name);
// The short name FindPaper knows an entry by; empty for separators.
std::string PaperName(const TPaperEntry& entry);

struct TPpiEntry {
  std::string Text;  // without trailing blanks
  int Ppi = 0;
};
const std::vector<TPpiEntry>& PpiList();  // 72, 96, 100, 120, 150, 180, 200
constexpr int kDefaultPpiIndex = 1;       // 96 PPI
int FindPpi(int ppi);                     // index, -1 when not listed

// "Best Fit", "Crop to fill page", "Stretch to fill page".
const std::vector<std::string>& FitModeTexts();

// Preview image sizes: 369 x 257 (Beginner, Intermediate), 441 x 321 (Tile).
TSize PreviewSize(TSizeWindow window);

}  // namespace zb
