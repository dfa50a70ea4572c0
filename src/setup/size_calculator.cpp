// SPDX-License-Identifier: GPL-3.0-or-later
#include "size_calculator.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/number_format.h"
#include "imaging/image_files.h"
#include "imaging/pixel_ops.h"

namespace zb {

namespace {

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
  if (window == TSizeWindow::Intermediate)
    list.insert(list.begin() + 11, TPaperEntry{kSeparator, 0, 0, true});
  return list;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Digits with at most one point and at least one digit, then an optional
// exponent: the form of a decimal number without sign and blanks.
bool IsDecimalForm(std::string_view s) {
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
    if (i == start) return false;
  }
  return i == s.size();
}


// (pixels x factor div ppi) / 100 in its shortest form, at most two decimals.
std::string Hundredths(int pixels, int factor, int ppi) {
  const std::int64_t q = std::int64_t(pixels) * factor / ppi;
  const std::int64_t a = q < 0 ? -q : q;
  std::string text = q < 0 ? "-" : "";
  text += std::to_string(a / 100);
  const int frac = int(a % 100);
  if (frac != 0) {
    text += '.';
    text += char('0' + frac / 10);
    if (frac % 10 != 0) text += char('0' + frac % 10);
  }
  return text;
}

const TColor32 kPreviewGrey = Color32(128, 128, 128);

}  // namespace

// ---------------------------------------------------------------- tables

std::string PaperName(const TPaperEntry& entry) {
  if (entry.Text == kSeparator) return {};
  if (!entry.Text.empty() && std::isdigit(static_cast<unsigned char>(entry.Text[0]))) {
    std::string name;
    for (char c : entry.Text)
      if (c != '"' && c != ' ') name += c;
    return name;
  }
  return entry.Text.substr(0, entry.Text.find(' '));
}

const std::vector<TPaperEntry>& PaperList(TSizeWindow window) {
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

int DefaultPaperIndex(TSizeWindow window) {
  switch (window) {
    case TSizeWindow::Intermediate:
      return 13;
    case TSizeWindow::Tile:
      return 21;
    default:
      return 12;
  }
}

int FindPaper(TSizeWindow window, std::string_view name) {
  const std::string wanted = Lower(name);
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
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].Ppi == ppi) return int(i);
  return -1;
}

const std::vector<std::string>& FitModeTexts() {
  static const std::vector<std::string> texts = {"Best Fit", "Crop to fill page",
                                                 "Stretch to fill page"};
  return texts;
}

TSize PreviewSize(TSizeWindow window) {
  return window == TSizeWindow::Tile ? TSize{441, 321} : TSize{369, 257};
}

// ---------------------------------------------------------------- numbers

namespace {

template <typename Real>
std::optional<Real> ParseDecimalAs(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!IsDecimalForm(text)) return std::nullopt;
  Real value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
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
  const std::optional<double> value = ParseDecimal(text);
  if (!value)
    throw TSizeInputError("'" + std::string(text) + "' is not a valid floating point value");
  return *value;
}

std::int32_t TruncPixels(long double value) {
  const long double t = std::trunc(value);
  if (!std::isfinite(t) || t > std::numeric_limits<std::int32_t>::max() ||
      t < std::numeric_limits<std::int32_t>::min())
    throw TSizeInputError("The size is too large");
  return std::int32_t(t);
}


// ---------------------------------------------------------------- paper

std::string ClampCustomText(const std::string& text, TLengthUnit unit) {
  if (text.empty()) return text;
  const double limit = unit == TLengthUnit::Cm ? kCustomLimitCm : kCustomLimitInch;
  if (DecimalOf(text) > limit) return unit == TLengthUnit::Cm ? "100" : "40";
  return text;
}

double CustomInches(const std::string& text, TLengthUnit unit) {
  if (text.empty()) return 0.01;
  const double value = DecimalOf(text);
  return unit == TLengthUnit::Cm ? double(value / 2.54L) : value;
}

TSize PagePixels(int ppi, double widthInch, double heightInch, bool portrait) {
  const std::int32_t a = TruncPixels((long double)ppi * widthInch);
  const std::int32_t b = TruncPixels((long double)ppi * heightInch);
  const std::int32_t longer = std::max(a, b), shorter = std::min(a, b);
  return portrait ? TSize{shorter, longer} : TSize{longer, shorter};
}

TMosaicFit FitMosaic(TFitMode mode, TSize page, TSize mainImage) {
  switch (mode) {
    case TFitMode::CropToFill:
      return {page, 1};
    case TFitMode::StretchToFill:
      return {page, 0};
    default:
      break;
  }
  if (mainImage.Width <= 0 || mainImage.Height <= 0) return {TSize{0, 0}, 0};
  const long double s = std::min((long double)page.Height / mainImage.Height,
                                 (long double)page.Width / mainImage.Width);
  return {TSize{TruncPixels(s * mainImage.Width), TruncPixels(s * mainImage.Height)}, 0};
}

TSize PageCount(TSize mosaic, TSize page) {
  const auto along = [](int total, int side) {
    if (side < 1) return 1;
    int n = total / side;
    if (std::int64_t(n) * side < total) ++n;
    return n;
  };
  return TSize{along(mosaic.Width, page.Width), along(mosaic.Height, page.Height)};
}

// ---------------------------------------------------------------- texts

std::string MosaicSizeText(TSize mosaic, bool withMegabytes) {
  std::string text =
      std::to_string(mosaic.Width) + " x " + std::to_string(mosaic.Height) + " Pixels";
  if (withMegabytes) {
    const std::int64_t mb = std::int64_t(mosaic.Width) * mosaic.Height * 4 / 1048576;
    text += "   = " + std::to_string(mb) + "MB";
  }
  return text;
}

std::string PageMegabytesText(TSize page) {
  return "Each Page: " + FormatFixed((long double)page.Width * page.Height * 4 / 1048576, 2) + "MB";
}

std::string PageInchText(int pixels, int ppi) {
  return FormatFixed((long double)pixels / ppi, 2) + " inch";
}

std::string PageCmText(int pixels, int ppi) {
  return FormatFixed((long double)pixels / ppi * 2.54L, 2) + " cm";
}

std::string PageCountText(TSize count) {
  return "Page Count = " + std::to_string(count.Width) + " x " + std::to_string(count.Height) +
         " = " + std::to_string(std::int64_t(count.Width) * count.Height);
}

std::string CellInchText(int pixels, int ppi) {
  if (ppi < 1) throw std::invalid_argument("PPI below 1");
  return Hundredths(pixels, 100, ppi) + " Inch";
}

std::string CellCmText(int pixels, int ppi) {
  if (ppi < 1) throw std::invalid_argument("PPI below 1");
  return Hundredths(pixels, 254, ppi) + " CM";
}

std::string CellAspectText(long double aspect, int decimals) {
  return "Cell Aspect Ratio = " + FormatFixed(aspect, decimals);
}

std::string CellCountText(std::int64_t count) {
  return std::to_string(count) + " cell images will be used to create final mosaic.";
}

// ---------------------------------------------------------------- tiles

bool TileTextStops(const std::string& text) { return text.empty() || text == "0" || text == "0."; }

std::string NormalizeTileText(const std::string& text, TTileUnit unit) {
  const std::optional<double> value = ParseDecimal(text);
  if (!value) return NormalizeTileText("1", unit);
  if (unit == TTileUnit::Inch) return *value < 0.4 ? "0.4" : text;
  return !(*value >= 10) ? "10" : text;
}

long double TileInches(const std::string& text, TTileUnit unit) {
  // Read and divided in extended precision: through double, 25.4 mm would
  // come out just under one inch and a pixel short.
  const std::optional<long double> value = ParseDecimalExtended(text);
  if (!value) throw TSizeInputError("'" + text + "' is not a valid floating point value");
  return unit == TTileUnit::Mm ? *value / 10.0L / 2.54L : *value;
}

// ---------------------------------------------------------------- preview

TPreviewLayout PagePreviewLayout(TSize preview, TSize page, TSize mosaic, bool mainImageLoaded) {
  TPreviewLayout layout;
  if (page.Width < 1 || page.Height < 1) return layout;
  const long double k =
      std::min((long double)preview.Height / page.Height, (long double)preview.Width / page.Width);
  const int pw = TruncPixels(k * page.Width), ph = TruncPixels(k * page.Height);
  const int left = (preview.Width - pw) / 2, top = (preview.Height - ph) / 2;
  layout.Page = MakeRect(left, top, preview.Width - left, preview.Height - top);

  if (!mainImageLoaded || mosaic.Width < 1 || mosaic.Height < 1) return layout;
  const long double k2 = std::min((long double)ph / mosaic.Height, (long double)pw / mosaic.Width);
  const int mw = TruncPixels(k2 * mosaic.Width), mh = TruncPixels(k2 * mosaic.Height);
  const int dx = (pw - mw) / 2, dy = (ph - mh) / 2;
  layout.HasMosaic = true;
  layout.Mosaic =
      MakeRect(left + dx, top + dy, preview.Width - left - dx, preview.Height - top - dy);
  layout.MosaicArea = TSize{mw, mh};
  return layout;
}

void DrawPagePreview(TBitmap32& preview, TSize page, const TzbProject07& project) {
  preview.Clear(kPreviewGrey);
  const TPreviewLayout layout = PagePreviewLayout(TSize{preview.Width(), preview.Height()}, page,
                                                  TSize{project.MosaicWidth, project.MosaicHeight},
                                                  project.MainImageLoaded != 0);
  preview.FillRect(layout.Page, Color32(255, 255, 255));
  if (!layout.HasMosaic) return;

  const TRect& r = layout.Mosaic;
  const TColor32 black = Color32(0, 0, 0);
  preview.FillRect(r, Color32(255, 0, 0));
  preview.FillRect(MakeRect(r.Left, r.Top, r.Right, r.Top + 1), black);
  preview.FillRect(MakeRect(r.Left, r.Bottom - 1, r.Right, r.Bottom), black);
  preview.FillRect(MakeRect(r.Left, r.Top, r.Left + 1, r.Bottom), black);
  preview.FillRect(MakeRect(r.Right - 1, r.Top, r.Right, r.Bottom), black);

  if (layout.MosaicArea.Width < 1 || layout.MosaicArea.Height < 1) return;
  TBitmap32 main;
  LoadImageFile32(main, project.MainimageFilename);
  if (main.Empty()) return;
  if (project.MonochromeMain) MakeGrey(main, main);
  if (project.CropMainImage) {
    TBitmap32 cropped;
    CropToAspect(main, cropped, project.MosaicWidth, project.MosaicHeight);
    main = std::move(cropped);
  }
  TBitmap32 scaled(layout.MosaicArea.Width, layout.MosaicArea.Height);
  HalftoneStretch(main, main.BoundsRect(), scaled);
  scaled.DrawMode = TDrawMode::Opaque;
  preview.Draw(r.Left, r.Top, scaled);
}

// ---------------------------------------------------------------- recomputations

TSizeControls TSizeControls::Defaults(TSizeWindow window) {
  TSizeControls c;
  c.Window = window;
  c.PaperIndex = DefaultPaperIndex(window);
  if (window == TSizeWindow::Tile) {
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
  if ((intermediate || tile) && (!c.PageWidthPixels || !c.PageHeightPixels)) return false;
  if (tile) {
    // The Tile window keeps its hidden lists on the custom entry and 96 PPI.
    c.PaperIndex = DefaultPaperIndex(TSizeWindow::Tile);
    c.PpiIndex = kDefaultPpiIndex;
  }

  // Clamp the custom fields whichever entry is chosen.
  c.CustomWidth = ClampCustomText(c.CustomWidth, c.CustomUnit);
  c.CustomHeight = ClampCustomText(c.CustomHeight, c.CustomUnit);
  c.CustomFieldsEnabled = false;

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
  project.Ppi = PpiList()[std::size_t(c.PpiIndex)].Ppi;

  c.Page = PagePixels(project.Ppi, w, h, c.Portrait);

  if (project.MainImageLoaded && mainImage.Width >= 1 && mainImage.Height >= 1) {
    const TMosaicFit fit = FitMosaic(c.Fit, c.Page, mainImage);
    project.MosaicWidth = fit.Mosaic.Width;
    project.MosaicHeight = fit.Mosaic.Height;
    project.CropMainImage = fit.CropMainImage;
  }
  const TSize mosaic{project.MosaicWidth, project.MosaicHeight};

  c.MosaicSizeLabel = MosaicSizeText(mosaic, intermediate);

  if (preview) DrawPagePreview(*preview, c.Page, project);

  if (intermediate && c.Multipage) {
    project.PageWidth = *c.PageWidthPixels;
    project.PageHeight = *c.PageHeightPixels;
  } else {
    project.PageWidth = project.MosaicWidth;
    project.PageHeight = project.MosaicHeight;
  }

  if (intermediate || tile) {
    const int pw = *c.PageWidthPixels, ph = *c.PageHeightPixels;
    if (intermediate) c.PageSizeLabel = PageMegabytesText(TSize{pw, ph});
    c.PageWidthInchLabel = PageInchText(pw, project.Ppi);
    c.PageHeightInchLabel = PageInchText(ph, project.Ppi);
    c.PageWidthCmLabel = PageCmText(pw, project.Ppi);
    c.PageHeightCmLabel = PageCmText(ph, project.Ppi);
    c.Pages = PageCount(mosaic, TSize{project.PageWidth, project.PageHeight});
    c.PageCountLabel = PageCountText(c.Pages);
  }

  if (tile)
    RecomputeTiles(project, c, pattern);
  else
    RecomputeCells(project, c, pattern);
  return true;
}

bool RecomputeCells(TzbProject07& project, TSizeControls& c, const TZBPattern& pattern) {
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
  const long double aspect = (cw < 1 || ch < 1) ? 0 : (long double)cw / ch;
  c.CellAspectLabel = CellAspectText(aspect, 2);
  c.CellCountLabel = CellCountText(project.CountPatternCells(pattern));
  return true;
}

bool RecomputeTiles(TzbProject07& project, TSizeControls& c, const TZBPattern& pattern) {
  if (TileTextStops(c.TileWidth) || TileTextStops(c.TileHeight)) return false;
  c.TileWidth = NormalizeTileText(c.TileWidth, c.TileUnit);
  c.TileHeight = NormalizeTileText(c.TileHeight, c.TileUnit);
  const long double tw = TileInches(c.TileWidth, c.TileUnit);
  const long double th = TileInches(c.TileHeight, c.TileUnit);

  project.CellWidth = TruncPixels(project.Ppi * tw);
  project.CellHeight = TruncPixels(project.Ppi * th);
  c.TileWidthPixelsLabel = std::to_string(project.CellWidth);
  c.TileHeightPixelsLabel = std::to_string(project.CellHeight);

  long double aspect = 0;
  if (project.CellWidth >= 1 && project.CellHeight >= 1) {
    c.CellCountLabel = CellCountText(project.CountPatternCells(pattern));
    aspect = (long double)project.CellWidth / project.CellHeight;
  }
  c.CellAspectLabel = CellAspectText(aspect, 4);
  return true;
}

}  // namespace zb
