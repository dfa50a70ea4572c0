// SPDX-License-Identifier: GPL-3.0-or-later
// The mosaic size calculator shared by the mode windows and the command-line
// front end: it turns print choices (paper or custom wall size, pixels per
// inch, orientation, how the main image fills the page, output pages, cell
// or tile size) into the pixel figures of the project and the label texts
// the windows show.
//
// Two levels:
//  - pure pieces (tables, page pixels, fit, page count, label texts), each a
//    plain function;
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

namespace zb {

// Which window's variant of the calculator runs.
enum class TSizeWindow { Beginner, Intermediate, Tile };

enum class TLengthUnit { Inch = 0, Cm = 1 };  // list "inch", "cm"
enum class TTileUnit { Inch = 0, Mm = 1 };    // list "inch", "mm"
enum class TFitMode { BestFit = 0, CropToFill = 1, StretchToFill = 2 };

// A text that should hold a number does not, or a size is too large to be
// turned into pixels. The windows show the message; the recomputation that
// raised it has stopped at that point.
class TSizeInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- tables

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

// ---------------------------------------------------------------- texts

// "2244 x 1584 Pixels"; with megabytes (Intermediate) "2244 x 1584 Pixels
// = 13MB" with three blanks before "=", MB = w x h x 4 div 1048576.
std::string MosaicSizeText(TSize mosaic, bool withMegabytes);
// "Each Page: 4.00MB".
std::string PageMegabytesText(TSize page);
// "10.67 inch", "27.09 cm": a page side of `pixels` at `ppi`.
std::string PageInchText(int pixels, int ppi);
std::string PageCmText(int pixels, int ppi);
// "Page Count = 3 x 2 = 6".
std::string PageCountText(TSize count);
// "0.66 Inch", "1.69 CM": (pixels x 100 div ppi) / 100 and
// (pixels x 254 div ppi) / 100, with at most two decimals and no trailing
// zeros ("0.5 Inch", "1 Inch").
std::string CellInchText(int pixels, int ppi);
std::string CellCmText(int pixels, int ppi);
// "Cell Aspect Ratio = 1.33" (decimals 2) or "... = 1.0000" (decimals 4).
std::string CellAspectText(long double aspect, int decimals);
// "2400 cell images will be used to create final mosaic."
std::string CellCountText(std::int64_t count);

// ---------------------------------------------------------------- tiles

// A tile field that stops the tile-size recomputation: "", "0" or "0.".
bool TileTextStops(const std::string& text);
// The text a tile field settles on: "1" for a text that is no number, then
// "0.4" for less than 0.4 inch, "10" for less than 10 mm (so "abc" in mm
// becomes "10"); any other text is kept.
std::string NormalizeTileText(const std::string& text, TTileUnit unit);
// Inches of a normalized tile field: as entered, or mm / 10 / 2.54.
long double TileInches(const std::string& text, TTileUnit unit);

// ---------------------------------------------------------------- preview

struct TPreviewLayout {
  TRect Page;  // white page rectangle; empty when there is no page
  bool HasMosaic = false;
  TRect Mosaic;      // black outline, red fill
  TSize MosaicArea;  // main image area, top-left at Mosaic's corner
};
// k = min(preview h / page h, preview w / page w), page' = Trunc(k x page),
// centred by integer halves; the mosaic likewise inside page' (only with a
// main image and a mosaic of at least 1 x 1). A page side below 1 gives no
// page rectangle.
TPreviewLayout PagePreviewLayout(TSize preview, TSize page, TSize mosaic, bool mainImageLoaded);

// Draws the page preview into `preview` (its size is kept): grey, the white
// page and, with a main image loaded, the red mosaic rectangle with the main
// image loaded from project.MainimageFilename (grey when MonochromeMain,
// cropped to the mosaic aspect when CropMainImage) stretched into it. A
// missing main image file leaves the red rectangle; a damaged one raises
// ImageFileError.
void DrawPagePreview(TBitmap32& preview, TSize page, const TzbProject07& project);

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
