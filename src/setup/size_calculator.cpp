// SPDX-License-Identifier: GPL-3.0-or-later
#include "size_calculator.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace zb {

// ---------------------------------------------------------------- numbers

namespace {

// Reads the size fields of a mode window as decimal numbers and derives page, mosaic and cell or
// tile sizes in pixels, with the labels that show them. RecomputeSize is the full pass: paper and
// PPI give the page, the page gives the mosaic, and it ends in RecomputeTiles for the Tile window
// or RecomputeCells for the others. Those two rely on the PPI and mosaic size already stored in
// the project. The recomputations return false when a field they need is not filled in, and a
// custom size that is not a number throws TSizeInputError.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Digits with at most one point and at least one digit, then an optional
// exponent: the form of a decimal number without sign and blanks.
bool IsDecimalForm(std::string_view s) {
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." alone
  // fails.
  std::size_t i = 0, digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    // An exponent mark needs digits after it: "1e" and "1e+" are refused.
    if (i == start) return false;
  }
  // The whole text must be used up, which rules out "1 2" and "12cm".
  return i == s.size();
}

template <typename Real>
std::optional<Real> ParseDecimalAs(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  // The sign is taken off by hand because std::from_chars does not accept a leading plus. Only one
  // is removed, so "+-5" fails the form check.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Checked before the conversion because std::from_chars would also accept "inf" and "nan".
  if (!IsDecimalForm(text)) return std::nullopt;
  Real value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // Catches numbers of the right form that the type cannot hold, such as "1e999" read as a double.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text) { return ParseDecimalAs<double>(text); }

std::optional<long double> ParseDecimalExtended(std::string_view text) {
  return ParseDecimalAs<long double>(text);
}

double DecimalOf(std::string_view text) {
  // An empty text is no number either and throws, which is why the callers here deal with an empty
  // field first.
  const std::optional<double> value = ParseDecimal(text);
  if (!value)
    throw TSizeInputError("'" + std::string(text) + "' is not a valid floating point value");
  return *value;
}

std::int32_t TruncPixels(long double value) {
  // Rounds towards zero, so 188.97 becomes 188 and -0.5 becomes 0.
  const long double t = std::trunc(value);
  // The range is tested before the cast because converting a floating value that does not fit an
  // integer is undefined. NaN needs the isfinite test, as it compares false with both limits.
  if (!std::isfinite(t) || t > std::numeric_limits<std::int32_t>::max() ||
      t < std::numeric_limits<std::int32_t>::min())
    throw TSizeInputError("The size is too large");
  return std::int32_t(t);
}

// ---------------------------------------------------------------- paper

std::string ClampCustomText(const std::string& text, TLengthUnit unit) {
  if (text.empty()) return text;
  const double limit = unit == TLengthUnit::Cm ? kCustomLimitCm : kCustomLimitInch;
  // Only the upper end is limited, so zero and negative numbers pass unchanged. The two literals
  // must be kept in step with kCustomLimitCm and kCustomLimitInch.
  if (DecimalOf(text) > limit) return unit == TLengthUnit::Cm ? "100" : "40";
  return text;
}

double CustomInches(const std::string& text, TLengthUnit unit) {
  // Small enough to give 0 pixels at 96 PPI (0.96 cut off), though not at every higher resolution.
  if (text.empty()) return 0.01;
  const double value = DecimalOf(text);
  return unit == TLengthUnit::Cm ? double(value / 2.54L) : value;
}

TSize PagePixels(int ppi, double widthInch, double heightInch, bool portrait) {
  const std::int32_t a = TruncPixels((long double)ppi * widthInch);
  const std::int32_t b = TruncPixels((long double)ppi * heightInch);
  // The orientation alone decides which side is the width: 8 x 10 inches at 100 PPI gives 800 x
  // 1000 in portrait and 1000 x 800 otherwise, in whichever order the sides were entered.
  const std::int32_t longer = std::max(a, b), shorter = std::min(a, b);
  return portrait ? TSize{shorter, longer} : TSize{longer, shorter};
}

TMosaicFit FitMosaic(TFitMode mode, TSize page, TSize mainImage) {
  switch (mode) {
    case TFitMode::CropToFill:
      // The mosaic takes the whole page and the 1 asks for the main image to be cropped to that
      // shape; stretching uses the same size with 0.
      return {page, 1};
    case TFitMode::StretchToFill:
      return {page, 0};
    default:
      break;
  }
  // Guards the divisions below; without a usable picture the mosaic is 0 x 0.
  if (mainImage.Width <= 0 || mainImage.Height <= 0) return {TSize{0, 0}, 0};
  // The smaller ratio keeps the whole picture on the page: 1600 x 1200 on a page of 1000 x 800
  // gives 0.625, so 1000 x 750.
  const long double s = std::min((long double)page.Height / mainImage.Height,
                                 (long double)page.Width / mainImage.Width);
  return {TSize{TruncPixels(s * mainImage.Width), TruncPixels(s * mainImage.Height)}, 0};
}

TSize PageCount(TSize mosaic, TSize page) {
  const auto along = [](int total, int side) {
    // A page side below 1 counts as one page, which also avoids a division by zero.
    if (side < 1) return 1;
    int n = total / side;
    // Rounds up for a part page: 2500 over 1000 gives 2, and as 2000 is less than 2500 it becomes
    // 3. Exactly 2000 stays at 2.
    if (std::int64_t(n) * side < total) ++n;
    return n;
  };
  return TSize{along(mosaic.Width, page.Width), along(mosaic.Height, page.Height)};
}

// ---------------------------------------------------------------- tiles

bool TileTextStops(const std::string& text) { return text.empty() || text == "0" || text == "0."; }

std::string NormalizeTileText(const std::string& text, TTileUnit unit) {
  const std::optional<double> value = ParseDecimal(text);
  // Text that is no number is treated as "1", which then passes through the minimum of the unit:
  // "1" for inches, "10" for millimetres. As "1" can be read, the call repeats only once.
  if (!value) return NormalizeTileText("1", unit);
  if (unit == TTileUnit::Inch) return *value < 0.4 ? "0.4" : text;
  // A value that is large enough returns the text itself, so its spelling is kept.
  return !(*value >= 10) ? "10" : text;
}

long double TileInches(const std::string& text, TTileUnit unit) {
  // Read and divided in extended precision: through double, 25.4 mm would
  // come out just under one inch and a pixel short.
  const std::optional<long double> value = ParseDecimalExtended(text);
  if (!value) throw TSizeInputError("'" + text + "' is not a valid floating point value");
  return unit == TTileUnit::Mm ? *value / 10.0L / 2.54L : *value;
}

// ---------------------------------------------------------------- recomputations

TSizeControls TSizeControls::Defaults(TSizeWindow window) {
  TSizeControls c;
  c.Window = window;
  c.PaperIndex = DefaultPaperIndex(window);
  if (window == TSizeWindow::Tile) {
    // The Tile window works with the custom paper entry, so these fields supply its page size from
    // the start.
    c.CustomWidth = "20";
    c.CustomHeight = "20";
    c.CellAspectLabel = "Tile Aspect Ratio = 0";
    c.CellCountLabel = "Tile Count = 0";
  }
  return c;
}

bool RecomputeSize(TzbProject07& project, TSizeControls& c, TSize mainImage,
                   const TZBPattern& pattern, TBitmap32* preview) {
  const bool tile = c.Window == TSizeWindow::Tile;
  const bool intermediate = c.Window == TSizeWindow::Intermediate;
  // Tested before anything is written, so a false return leaves project and controls as they were.
  // The later reads of both page fields depend on this test.
  if ((intermediate || tile) && (!c.PageWidthPixels || !c.PageHeightPixels)) return false;
  if (tile) {
    // The Tile window keeps its hidden lists on the custom entry and 96 PPI.
    c.PaperIndex = DefaultPaperIndex(TSizeWindow::Tile);
    c.PpiIndex = kDefaultPpiIndex;
  }

  // Clamp the custom fields whichever entry is chosen.
  c.CustomWidth = ClampCustomText(c.CustomWidth, c.CustomUnit);
  // Text that is not a number throws here even when a standard paper is chosen; the project is
  // still unchanged at this point.
  c.CustomHeight = ClampCustomText(c.CustomHeight, c.CustomUnit);
  // Switched back on below only when the chosen paper entry is the custom one.
  c.CustomFieldsEnabled = false;

  // The list depends on the window, so a paper index has a meaning only together with its window.
  const std::vector<TPaperEntry>& papers = PaperList(c.Window);
  if (c.PaperIndex < 0 || std::size_t(c.PaperIndex) >= papers.size())
    throw std::out_of_range("paper index " + std::to_string(c.PaperIndex));
  const TPaperEntry& paper = papers[std::size_t(c.PaperIndex)];
  double w = paper.Width, h = paper.Height;
  if (paper.Custom) {
    c.CustomFieldsEnabled = true;
    w = CustomInches(c.CustomWidth, c.CustomUnit);
    h = CustomInches(c.CustomHeight, c.CustomUnit);
  }

  if (c.PpiIndex < 0 || std::size_t(c.PpiIndex) >= PpiList().size())
    throw std::out_of_range("PPI index " + std::to_string(c.PpiIndex));
  // Stored before the steps below, since the page size, the inch and centimetre labels and the
  // tile sizes all use it.
  project.Ppi = PpiList()[std::size_t(c.PpiIndex)].Ppi;

  c.Page = PagePixels(project.Ppi, w, h, c.Portrait);

  // Without a main image the project keeps its earlier mosaic size and crop flag, even though the
  // page has changed.
  if (project.MainImageLoaded && mainImage.Width >= 1 && mainImage.Height >= 1) {
    const TMosaicFit fit = FitMosaic(c.Fit, c.Page, mainImage);
    project.MosaicWidth = fit.Mosaic.Width;
    project.MosaicHeight = fit.Mosaic.Height;
    project.CropMainImage = fit.CropMainImage;
  }
  const TSize mosaic{project.MosaicWidth, project.MosaicHeight};

  c.MosaicSizeLabel = MosaicSizeText(mosaic, intermediate);

  // Comes after the fit because the drawing reads the mosaic size and crop flag from the project.
  if (preview) DrawPagePreview(*preview, c.Page, project);

  // Only Intermediate can split a mosaic over several pages. Otherwise the page equals the mosaic,
  // so PageCount gives 1 x 1 for a mosaic with positive sides.
  if (intermediate && c.Multipage) {
    project.PageWidth = *c.PageWidthPixels;
    project.PageHeight = *c.PageHeightPixels;
  } else {
    project.PageWidth = project.MosaicWidth;
    project.PageHeight = project.MosaicHeight;
  }

  if (intermediate || tile) {
    // The labels describe the page fields as entered, even when the project's page was set to the
    // mosaic size above.
    const int pw = *c.PageWidthPixels, ph = *c.PageHeightPixels;
    if (intermediate) c.PageSizeLabel = PageMegabytesText(TSize{pw, ph});
    c.PageWidthInchLabel = PageInchText(pw, project.Ppi);
    c.PageHeightInchLabel = PageInchText(ph, project.Ppi);
    c.PageWidthCmLabel = PageCmText(pw, project.Ppi);
    c.PageHeightCmLabel = PageCmText(ph, project.Ppi);
    c.Pages = PageCount(mosaic, TSize{project.PageWidth, project.PageHeight});
    c.PageCountLabel = PageCountText(c.Pages);
  }

  // A false result from either call is not passed on: the page and mosaic are already stored by
  // then, and the function returns true.
  if (tile)
    RecomputeTiles(project, c, pattern);
  else
    RecomputeCells(project, c, pattern);
  return true;
}

bool RecomputeCells(TzbProject07& project, TSizeControls& c, const TZBPattern& pattern) {
  // A missing cell field leaves the previous cell size and labels in place.
  if (!c.CellWidthPixels || !c.CellHeightPixels) return false;
  const int cw = *c.CellWidthPixels, ch = *c.CellHeightPixels;
  project.CellWidth = cw;
  project.CellHeight = ch;
  if (project.Ppi >= 1) {
    c.CellWidthInchLabel = CellInchText(cw, project.Ppi);
    c.CellHeightInchLabel = CellInchText(ch, project.Ppi);
    c.CellWidthCmLabel = CellCmText(cw, project.Ppi);
    c.CellHeightCmLabel = CellCmText(ch, project.Ppi);
  }
  // A side below 1 gives aspect 0 instead of a division by zero; 300 x 200 gives 1.5.
  const long double aspect = (cw < 1 || ch < 1) ? 0 : (long double)cw / ch;
  c.CellAspectLabel = CellAspectText(aspect, 2);
  c.CellCountLabel = CellCountText(project.CountPatternCells(pattern));
  return true;
}

bool RecomputeTiles(TzbProject07& project, TSizeControls& c, const TZBPattern& pattern) {
  // "0" and "0." can be the start of "0.5"; normalising them at once would replace the text with
  // the minimum, so nothing is changed yet.
  if (TileTextStops(c.TileWidth) || TileTextStops(c.TileHeight)) return false;
  // The corrected text is written back before it is converted, so the field and the computed size
  // agree.
  c.TileWidth = NormalizeTileText(c.TileWidth, c.TileUnit);
  c.TileHeight = NormalizeTileText(c.TileHeight, c.TileUnit);
  const long double tw = TileInches(c.TileWidth, c.TileUnit);
  const long double th = TileInches(c.TileHeight, c.TileUnit);

  // The fraction of a pixel is dropped: 50 mm at 96 PPI is about 188.97 and gives 188.
  project.CellWidth = TruncPixels(project.Ppi * tw);
  project.CellHeight = TruncPixels(project.Ppi * th);
  c.TileWidthPixelsLabel = std::to_string(project.CellWidth);
  c.TileHeightPixelsLabel = std::to_string(project.CellHeight);

  long double aspect = 0;
  // If a side comes out below 1 pixel, the count label keeps its old text while the aspect is
  // shown as 0.
  if (project.CellWidth >= 1 && project.CellHeight >= 1) {
    c.CellCountLabel = CellCountText(project.CountPatternCells(pattern));
    aspect = (long double)project.CellWidth / project.CellHeight;
  }
  c.CellAspectLabel = CellAspectText(aspect, 4);
  return true;
}

}  // namespace zb
