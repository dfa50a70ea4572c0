// SPDX-License-Identifier: GPL-3.0-or-later
#include "size_tables.h"

#include <cctype>

namespace zb {

namespace {

// Holds the fixed choice lists of the size calculator and translates between list positions and
// short names or PPI values. The order of the entries matters, because DefaultPaperIndex,
// FindPaper and FindPpi all deal in plain positions. Paper names are not stored: PaperName derives
// them from the listed texts and FindPaper compares through it, so editing a text also changes the
// name it is found by. Separators are recognised by equality with this string, so each separator
// entry has to use it.
const std::string kSeparator(32, '-');

std::vector<TPaperEntry> MakePaperList(TSizeWindow window) {
  std::vector<TPaperEntry> list = {
      {"Letter  (21.6x27.9 cm  8\"1/2  x  11\")", 8.5, 11},
      {"Legal   (21.6x35.6 cm  8\"1/2  x  14\")", 8.5, 14},
      {"Tabloid  (43.2x27.9 cm  17\"  x  11\")", 11, 17},
      {kSeparator, 0, 0, true},
      {"20\" x 16\"", 16, 20},
      {"24\" x 16\"", 16, 24},
      {"24\" x 18\"", 18, 24},
      {"30\" x 24\"", 24, 30},
      {"36\" x 24\"", 24, 36},
      {"40\" x 32\"", 32, 40},
      {kSeparator, 0, 0, true},
      {"A1 (59.4x84.1 cm  23\"3/8 x 33)", 23.375, 33},
      {"A2 (42.0x59.4 cm  16\"1/2 x 23\"3/8)", 16.5, 23.375},
      {"A3 (29.7x42.0 cm  11\"3/4 x 16\"1/2)", 11.75, 16.5},
      {"A4 (21.0x29.7 cm   8\"1/4 x 11\"3/4)", 8.25, 11.75},
      {kSeparator, 0, 0, true},
      {"B1 (70.7x100  cm  27\"3/4  x  39\"1/2 )", 27.75, 39.5},
      {"B2 (50  x70.7 cm  19\"3/4  x  27\"3/4 )", 19.75, 27.75},
      {"B3 (35.3x50   cm  13\"7/8  x  19\"3/4 )", 13.875, 19.75},
      {"B4 (25.0x35.3 cm   9\"7/8  x  13\"7/8 )", 9.875, 13.875},
      {kSeparator, 0, 0, true},
      {window == TSizeWindow::Tile ? "Custom Size (up to 80\" x 80\" )"
                                   : "Custom Size (up to 40\" x 40\" )",
       0, 0, true},
  };
  // Position 11 is just behind the separator at 10, so A1 and everything after it move down by
  // one: A2 goes from 12 to 13, which DefaultPaperIndex relies on.
  if (window == TSizeWindow::Intermediate)
    list.insert(list.begin() + 11, TPaperEntry{kSeparator, 0, 0, true});
  return list;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative char values,
// which bytes above 127 can be.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

const std::vector<TPaperEntry>& PaperList(TSizeWindow window) {
  // Each list is built on the first call and kept until the program ends, so the returned
  // references stay valid.
  static const std::vector<TPaperEntry> beginner = MakePaperList(TSizeWindow::Beginner);
  static const std::vector<TPaperEntry> intermediate = MakePaperList(TSizeWindow::Intermediate);
  static const std::vector<TPaperEntry> tile = MakePaperList(TSizeWindow::Tile);
  switch (window) {
    case TSizeWindow::Intermediate:
      return intermediate;
    case TSizeWindow::Tile:
      return tile;
    default:
      return beginner;
  }
}

std::string PaperName(const TPaperEntry& entry) {
  if (entry.Text == kSeparator) return {};
  // Texts starting with a digit are the inch sizes. Dropping quotes and blanks turns 20" x 16"
  // into 20x16, longer side first, although the entry stores Width 16 and Height 20.
  if (!entry.Text.empty() && std::isdigit(static_cast<unsigned char>(entry.Text[0]))) {
    std::string name;
    for (char c : entry.Text)
      if (c != '"' && c != ' ') name += c;
    return name;
  }
  // The position of the first blank serves as the length, so "A4 (21.0x29.7 cm ..." gives "A4".
  return entry.Text.substr(0, entry.Text.find(' '));
}

int DefaultPaperIndex(TSizeWindow window) {
  switch (window) {
    case TSizeWindow::Intermediate:
      return 13;
    case TSizeWindow::Tile:
      // The last of the 22 entries; it must follow any change to the list's length.
      return 21;
    default:
      return 12;
  }
}

int FindPaper(TSizeWindow window, std::string_view name) {
  const std::string wanted = Lower(name);
  // Separators have an empty name too, so without this check an empty request would match the
  // first one, at index 3.
  if (wanted.empty()) return -1;
  const std::vector<TPaperEntry>& list = PaperList(window);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (Lower(PaperName(list[i])) == wanted) return int(i);
  return -1;
}

const std::vector<TPpiEntry>& PpiList() {
  static const std::vector<TPpiEntry> list = {
      {"72  PPI  (Computer Display Resolution -old types)", 72},
      {"96  PPI  (Computer Display Resolution -common types)", 96},
      {"100 PPI  (Home & Business Printer)", 100},
      {"120 PPI  (Home & Business Printer)", 120},
      {"150 PPI  (Professional Photo Printer)", 150},
      {"180 PPI  (Professional Photo Printer)", 180},
      {"200 PPI  (Professional Photo Printer)", 200},
  };
  return list;
}

int FindPpi(int ppi) {
  const auto& list = PpiList();
  // Only an exact value matches: 96 gives 1, 90 gives -1. Check for -1 before using the result as
  // an index.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].Ppi == ppi) return int(i);
  return -1;
}

const std::vector<std::string>& FitModeTexts() {
  // The texts stand in the order of the TFitMode values 0, 1 and 2, so a list position and the
  // enum value agree.
  static const std::vector<std::string> texts = {"Best Fit", "Crop to fill page",
                                                 "Stretch to fill page"};
  return texts;
}

TSize PreviewSize(TSizeWindow window) {
  return window == TSizeWindow::Tile ? TSize{441, 321} : TSize{369, 257};
}

}  // namespace zb
