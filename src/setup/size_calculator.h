// SPDX-License-Identifier: GPL-3.0-or-later
// The mosaic size calculator shared by the mode windows and the command-line
// front end: it turns print choices (paper or custom wall size, pixels per
// inch, orientation, how the main image fills the page, output pages, cell
// or tile size) into the pixel figures of the project and the label texts
// the windows show.
//
// Two levels:
//  - pure pieces (number parsing, page pixels, fit, page count, tile sizes),
//    each a plain function; its lists are in size_tables.h, its label texts
//    in size_texts.h and the page preview in page_preview.h;
//  - the three recomputations a window runs on its controls, RecomputeSize,
//    RecomputeCells and RecomputeTiles. They work on a TSizeControls (the
//    state of the window's calculator controls, changed in place as the
//    window's own controls would be: clamped texts, label texts, enabled
//    custom fields) and on the window's project object.
//
// Every real number turned into a pixel count is formed in long double and
// truncated toward zero, so a result can come out one pixel below the exact
// value; integer divisions truncate.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/number_format.h"
#include "imaging/bitmap32.h"
#include "imaging/resample.h"  // TSize
#include "model/pattern.h"
#include "model/project.h"
#include "setup/page_preview.h"
#include "setup/size_tables.h"
#include "setup/size_texts.h"

namespace zb {

// A text that should hold a number does not, or a size is too large to be
// turned into pixels. The windows show the message; the recomputation that
// raised it has stopped at that point.
class TSizeInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- numbers

// A decimal number as typed: blanks around it allowed, an optional sign, a
// point as decimal separator, an optional exponent ("12", "-0.5", ".5",
// "5.", "1e2"). nullopt for anything else (also "", "inf", "1,5").
std::optional<double> ParseDecimal(std::string_view text);
// The same in extended precision, for sizes whose pixel count is truncated.
std::optional<long double> ParseDecimalExtended(std::string_view text);
// As ParseDecimal; raises TSizeInputError "'text' is not a valid floating
// point value" for a text that is no number.
double DecimalOf(std::string_view text);

// Trunc toward zero into a pixel count; TSizeInputError when the value is
// not finite or does not fit an int32.
std::int32_t TruncPixels(long double value);


// ---------------------------------------------------------------- paper

// Upper limits of the custom fields in every window: 40 inch, 100 cm.
constexpr double kCustomLimitInch = 40;
constexpr double kCustomLimitCm = 100;

// A custom field's text after the clamp: "40" ("100" for cm) when it holds a
// number above the limit, else unchanged (also when empty). A text that is
// no number raises TSizeInputError.
std::string ClampCustomText(const std::string& text, TLengthUnit unit);
// Inches of a custom field: the number for inch, number / 2.54 for cm,
// 0.01 for an empty field.
double CustomInches(const std::string& text, TLengthUnit unit);

// Page pixels a = Trunc(ppi x w), b = Trunc(ppi x h); landscape puts the
// longer side across, portrait the shorter.
TSize PagePixels(int ppi, double widthInch, double heightInch, bool portrait);

struct TMosaicFit {
  TSize Mosaic;
  std::uint8_t CropMainImage = 0;
};
// The mosaic size of a main image on a page: Best Fit scales it by
// s = min(page height / main height, page width / main width) and truncates
// s x each side (0 x 0 for a main image without pixels); the crop and stretch
// modes take the page size, and only the crop mode sets CropMainImage.
TMosaicFit FitMosaic(TFitMode mode, TSize page, TSize mainImage);

// Pages across and down: mosaic div page, plus one for a remainder. A page
// side below 1 counts as one page along that side (the page drawing treats
// it as a single page too).
TSize PageCount(TSize mosaic, TSize page);

// ---------------------------------------------------------------- tiles

// A tile field that stops the tile-size recomputation: "", "0" or "0.".
bool TileTextStops(const std::string& text);
// The text a tile field settles on: "1" for a text that is no number, then
// "0.4" for less than 0.4 inch, "10" for less than 10 mm (so "abc" in mm
// becomes "10"); any other text is kept.
std::string NormalizeTileText(const std::string& text, TTileUnit unit);
// Inches of a normalized tile field: as entered, or mm / 10 / 2.54.
long double TileInches(const std::string& text, TTileUnit unit);

// ---------------------------------------------------------------- recomputations

// The calculator's controls of one mode window, with their window defaults.
struct TSizeControls {
  TSizeWindow Window = TSizeWindow::Beginner;

  // Inputs.
  int PaperIndex = 12;                         // cbpsi (Tile: always the custom entry)
  std::string CustomWidth = "16";              // epwi
  std::string CustomHeight = "24";             // ephi
  TLengthUnit CustomUnit = TLengthUnit::Inch;  // cbinchmm
  int PpiIndex = kDefaultPpiIndex;             // cbppi (Tile: always 96)
  TFitMode Fit = TFitMode::BestFit;            // cbmainuse
  bool Portrait = false;                       // RadioButton2 (rblandscape when false)
  bool Multipage = false;                      // RadioButton3 (Intermediate only)
  std::optional<int> PageWidthPixels = 1024;   // epgwdpx; nullopt: empty field
  std::optional<int> PageHeightPixels = 1024;  // epghtpx
  std::optional<int> CellWidthPixels = 48;     // ecw
  std::optional<int> CellHeightPixels = 36;    // ech
  std::string TileWidth = "1";                 // etilewd
  std::string TileHeight = "1";                // etileht
  TTileUnit TileUnit = TTileUnit::Inch;        // cbtileinch

  // Outputs.
  bool CustomFieldsEnabled = false;  // epwi, ephi, cbinchmm
  TSize Page;                        // page pixels of the last size recomputation
  std::string MosaicSizeLabel;       // lbmosaicsize (Intermediate: also lbmosaicsize2)
  std::string PageSizeLabel;         // lbpagesize
  std::string PageWidthInchLabel, PageHeightInchLabel;      // pgwdinch, pghtinch
  std::string PageWidthCmLabel, PageHeightCmLabel;          // pgwdcm, pghtcm
  std::string PageCountLabel;                               // lbpagecount
  TSize Pages;                                              // pages across and down shown there
  std::string CellWidthInchLabel, CellHeightInchLabel;      // lbcwi, lbchi
  std::string CellWidthCmLabel, CellHeightCmLabel;          // lbcwm, lbchm
  std::string TileWidthPixelsLabel, TileHeightPixelsLabel;  // lbtwp, lbthp
  std::string CellAspectLabel = "Cell Aspect Ratio = 0";    // lbcaspect
  std::string CellCountLabel = "Cell Count = 0";            // lbcellcount

  // The controls as the window shows them when it opens.
  static TSizeControls Defaults(TSizeWindow window);
};

// The size recomputation, in order: (Intermediate, Tile) nothing at all when
// a page field is empty; clamp both custom fields; page size from the paper
// entry or the custom fields; Ppi; page pixels; with a main image loaded
// (project.MainImageLoaded and `mainImage` at least 1 x 1) the fit mode sets
// MosaicWidth, MosaicHeight and CropMainImage; the final size text; the page
// preview into `preview` when given; PageWidth, PageHeight (the mosaic size
// for a single page, the page fields for multipage); the page figures
// (Intermediate, Tile); then RecomputeCells (Beginner, Intermediate) or
// RecomputeTiles (Tile) with `pattern`, the chosen cell shape.
// The Tile window's hidden lists stay on the custom entry and 96 PPI: its
// PaperIndex and PpiIndex are reset to them first.
// Returns false when it did nothing. A custom field that is no number raises
// TSizeInputError from the clamp, leaving the earlier steps' results (a
// width already clamped stays clamped); a paper or PPI index outside its
// list raises std::out_of_range.
bool RecomputeSize(TzbProject07& project, TSizeControls& controls, TSize mainImage,
                   const TZBPattern& pattern, TBitmap32* preview = nullptr);

// The cell recomputation (Beginner, Intermediate): nothing when a cell field
// is empty; else CellWidth, CellHeight from the fields, the inch and cm
// labels (left as they are while project.Ppi is below 1), the aspect
// ("0.00"; 0 when a field is below 1) and the cell count of `pattern`.
bool RecomputeCells(TzbProject07& project, TSizeControls& controls, const TZBPattern& pattern);

// The tile-size recomputation (Tile): nothing when a tile field stops it;
// else both fields normalized, CellWidth = Trunc(Ppi x tile width inches),
// CellHeight likewise, the pixel labels, and with both at least 1 the cell
// count of `pattern` and the aspect CellWidth / CellHeight (else aspect 0,
// count label kept), shown with "0.0000".
bool RecomputeTiles(TzbProject07& project, TSizeControls& controls, const TZBPattern& pattern);

}  // namespace zb
