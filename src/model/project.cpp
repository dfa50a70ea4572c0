// SPDX-License-Identifier: GPL-3.0-or-later
#include "project.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "imaging/resample.h"

namespace zb {

// Keeps the project's settings and turns them into layers of cells. BuildLayers is the main path:
// it counts the cells of Pattern, enlarges the main image when it has too few pixels for them,
// empties the layers and builds each from its slot. MainImageTargetSize only calculates the new
// size, and EnsureMainImageResolution applies it. BuildLayers does not call SettingsProblem, so
// checking the values is up to its caller. BuildCurves has to run again after the curve points
// change, because the tables do not follow by themselves.
void BuildCurveTable(TCurvePoints& points, TCurveTable& table) {
  // The points are changed in place, so the caller gets them back clamped and sorted. x serves as
  // a table index below and must lie in 0..255.
  for (TCurvePoint& p : points) {
    p.x = std::clamp(p.x, 0, 255);
    p.y = std::clamp(p.y, 0, 255);
  }
  // Exchange sort by x, as the curve editor shows the points in this order.
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i; j < points.size(); ++j)
      if (points[j].x < points[i].x) std::swap(points[i], points[j]);

  const TCurvePoint& first = points.front();
  const TCurvePoint& last = points.back();
  // Left of the first point the curve is flat at that point's y.
  if (first.x > 0)
    for (int j = 0; j <= first.x; ++j) table[std::size_t(j)] = first.y;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const TCurvePoint& a = points[i];
    const TCurvePoint& b = points[i + 1];
    // Points sharing an x would divide by zero. The segment that starts at the last of them sets
    // the value there.
    if (b.x <= a.x) continue;
    // Linear between the two points, cut to a whole number: from (10, 255) to (50, 190), j = 20
    // gives 255 - 16.25 = 238.75, stored as 238. Both ends are included, and neighbouring segments
    // agree on a shared point.
    for (int j = a.x; j <= b.x; ++j)
      table[std::size_t(j)] = std::int32_t(
          std::trunc(double((b.y - a.y) * (j - a.x)) / double(b.x - a.x) + double(a.y)));
  }
  if (last.x < 255)
    for (int j = last.x; j <= 255; ++j) table[std::size_t(j)] = last.y;
}

TzbProject07::TzbProject07() { SetDefaults(); }

// Not a full reset: PageWidth, PageHeight, BackgroundColor, UseAllPhotos, JpegQuality, the layers
// and the curve tables are among the things that keep their values.
void TzbProject07::SetDefaults() {
  MainimageFilename.clear();
  ProjectStage = 0;
  MosaicWidth = 1024;
  MosaicHeight = 1024;
  CellWidth = 48;
  CellHeight = 48;
  Ppi = 72;
  MainImageLoaded = 0;
  CropMainImage = 0;
  MonochromeMain = 0;
  BorderSize = 0;
  BorderColor = 0xFFFFFF;
  CropCellImage = 1;
  MonochromeCells = 0;
  AllowHFlip = 0;
  AllowVFlip = 0;
  ColorEnhance = 40;
  AlphaMain = 70;
  AlphaPen = 255;
  StretchFilter = 4;
  EnhancePoints = {{{10, 255}, {50, 190}, {100, 150}, {150, 120}, {200, 100}}};
  AlphaPoints = {{{10, 0}, {15, 20}, {35, 40}, {50, 50}, {120, 75}}};
  RandomLevel = 4;
  MaxAvgColorDiff = 50;
  MaxSingleColorDiff = 60;
  MaxShapeDiff = 40;
  LimitRepeat = 0;
  MinRepeatTimes = 0;
  MaxRepeatTimes = 400;
  MinRepeatRadius = 0;
  MaskIndex = 1;
  PatternIndex = 1;
  // The indices above only name a choice; until a pattern is loaded into this field the project
  // has no cells.
  Pattern = TZBPattern{};
}

// Copies field by field, so a new setting must be added here or the target keeps its old value.
// Pattern, the layers and the curve tables are not copied: the target needs its own pattern load,
// BuildCurves and BuildLayers to match.
void TzbProject07::AssignSettings(const TzbProject07& s) {
  Projectpath = s.Projectpath;
  Projectname = s.Projectname;
  PageWidth = s.PageWidth;
  PageHeight = s.PageHeight;
  ProjectStage = s.ProjectStage;
  MosaicWidth = s.MosaicWidth;
  MosaicHeight = s.MosaicHeight;
  CellWidth = s.CellWidth;
  CellHeight = s.CellHeight;
  Ppi = s.Ppi;
  BorderSize = s.BorderSize;
  BorderColor = s.BorderColor;
  BackgroundColor = s.BackgroundColor;
  MainImageBackground = s.MainImageBackground;
  MainimageFilename = s.MainimageFilename;
  OrgMainimageFilename = s.OrgMainimageFilename;
  MainImageLoaded = s.MainImageLoaded;
  CropMainImage = s.CropMainImage;
  MonochromeMain = s.MonochromeMain;
  MaskIndex = s.MaskIndex;
  PatternIndex = s.PatternIndex;
  UseAllPhotos = s.UseAllPhotos;
  CropCellImage = s.CropCellImage;
  MonochromeCells = s.MonochromeCells;
  AllowHFlip = s.AllowHFlip;
  AllowVFlip = s.AllowVFlip;
  MinRepeatRadius = s.MinRepeatRadius;
  LimitRepeat = s.LimitRepeat;
  MinRepeatTimes = s.MinRepeatTimes;
  MaxRepeatTimes = s.MaxRepeatTimes;
  ColorEnhance = s.ColorEnhance;
  RandomLevel = s.RandomLevel;
  AlphaMain = s.AlphaMain;
  AlphaPen = s.AlphaPen;
  StretchFilter = s.StretchFilter;
  MaxAvgColorDiff = s.MaxAvgColorDiff;
  MaxSingleColorDiff = s.MaxSingleColorDiff;
  MaxShapeDiff = s.MaxShapeDiff;
  EnhancePoints = s.EnhancePoints;
  AlphaPoints = s.AlphaPoints;
  JpegQuality = s.JpegQuality;
  JpegProgressive = s.JpegProgressive;
}

void TzbProject07::BuildCurves() {
  BuildCurveTable(EnhancePoints, EnhanceCurve);
  BuildCurveTable(AlphaPoints, AlphaCurve);
}

// Goes over all six slots, since one that is not enabled counts 0. The sum is 64-bit so that
// BuildLayers can compare an oversized total with its limit.
std::int64_t TzbProject07::CountPatternCells(const TZBPattern& pattern) const {
  std::int64_t n = 0;
  for (const TLayerPattern& layer : pattern.LayerPatterns)
    n += LayerCellCount(layer, MosaicWidth, MosaicHeight, CellWidth, CellHeight);
  return n;
}

std::string TMainImageEnlargement::LogLine() const {
  if (!Capped) return {};
  return "Main image enlarged to " + std::to_string(Width) + " x " + std::to_string(Height) +
         " pixels only (capped at 64 pixels per cell and " +
         std::to_string(kMaxMainImagePixels / 1000000) + " megapixels)";
}

// A result with Enlarged false means the image stays as it is, and its Width and Height are not to
// be used as a size.
TMainImageEnlargement TzbProject07::MainImageTargetSize(int width, int height) const {
  TMainImageEnlargement r;
  const std::int64_t pixels = std::int64_t(width) * height;
  // Guards the division by pixels below.
  if (width <= 0 || height <= 0) return r;
  // A pattern without cells needs 0 pixels, so the image is left alone.
  const std::int64_t need = CountPatternCells(Pattern) * 64;
  if (pixels >= need) return r;
  // For 441 cells need is 28224; an image of 100 x 100 gives s = 2.8224 and, if the cap allows,
  // becomes 282 x 282.
  const double s = double(need) / double(pixels);
  const double w = std::trunc(width * s), h = std::trunc(height * s);
  r.Enlarged = true;
  if (w * h <= double(kMaxMainImagePixels)) {
    r.Width = int(w);
    r.Height = int(h);
    return r;
  }
  // The plain rule multiplies both sides by s, that is the pixels by s^2:
  // for a tiny image that is many gigabytes. Enough is 64 pixels per cell.
  // The sides are rounded up, so the layer build, which enlarges the image
  // once more when it is short of 64 pixels per cell, finds nothing to do.
  const std::int64_t target = std::min(need, kMaxMainImagePixels);
  // An image cut back to the cap by an earlier call can be short of it by less than one side; this
  // margin keeps it from being enlarged again. A fresh result is returned because r is already
  // marked Enlarged.
  if (pixels >= target - (std::int64_t(width) + height)) return TMainImageEnlargement{};
  r.Capped = true;
  // Both sides grow by f, hence the root: 100 x 100 with a target of 1000000 gives f = 10 and 1000
  // x 1000.
  const double f = std::sqrt(double(target) / double(pixels));
  const double maxSide = double(kMaxMainImagePixels);
  // Limited while still a double, because converting a value too large for int is undefined.
  r.Width = std::max(1, int(std::min(std::ceil(width * f), maxSide)));
  r.Height = std::max(1, int(std::min(std::ceil(height * f), maxSide)));
  // Rounding up, or a very long and thin image, may pass the cap: cut the
  // longer side back to it.
  if (std::int64_t(r.Width) * r.Height > kMaxMainImagePixels) {
    // The division rounds down, so the product cannot pass the cap again.
    if (r.Width >= r.Height) r.Width = int(std::max<std::int64_t>(1, kMaxMainImagePixels / r.Height));
    else r.Height = int(std::max<std::int64_t>(1, kMaxMainImagePixels / r.Width));
  }
  return r;
}

TMainImageEnlargement TzbProject07::EnsureMainImageResolution(TBitmap32& mainImage) const {
  const TMainImageEnlargement r = MainImageTargetSize(mainImage.Width(), mainImage.Height());
  // Source and target are the same bitmap, so the caller's image itself is replaced by the larger
  // one.
  if (r.Enlarged) Resize32(mainImage, mainImage, r.Width, r.Height);
  return r;
}

void TzbProject07::BuildLayers(TBitmap32& mainImage, TProgress& progress) {
  // Counted before anything is changed: a pattern that is too large throws with the image and the
  // old layers intact. The limit also comes before BuildLayer narrows its count to 32 bits.
  const std::int64_t cells = CountPatternCells(Pattern);
  if (cells > kMaxProjectCells)
    throw std::runtime_error("The pattern gives " + std::to_string(cells) +
                             " cells, more than a project can hold (" +
                             std::to_string(kMaxProjectCells) + ")");
  // Must come before the layers are built, as the cell signatures are taken from the enlarged
  // image.
  if (const std::string line = EnsureMainImageResolution(mainImage).LogLine(); !line.empty())
    progress.Log(line);
  // BuildLayer leaves a disabled slot's cells in place, so without this pass cells of the previous
  // pattern would remain.
  for (int k = 1; k <= kMaxPatternLayers; ++k) Layer(k).ClearLayer();
  for (int k = 1; k <= kMaxPatternLayers; ++k)
    Layer(k).BuildLayer(Pattern.LayerPatterns[std::size_t(k - 1)], MosaicWidth, MosaicHeight,
                        CellWidth, CellHeight, mainImage, progress);
}

// Returns the first problem found, or an empty string. The order matters: the mosaic's sides are
// checked before they serve as upper bounds for the cell size.
std::string TzbProject07::SettingsProblem() const {
  const auto outside = [](const char* name, std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return std::string(name) + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
           ".." + std::to_string(hi);
  };
  if (ProjectStage < 0 || ProjectStage > 2) return outside("ProjectStage", ProjectStage, 0, 2);
  if (MosaicWidth < 1 || MosaicWidth > kMaxMosaicSide)
    return outside("MosaicWidth", MosaicWidth, 1, kMaxMosaicSide);
  if (MosaicHeight < 1 || MosaicHeight > kMaxMosaicSide)
    return outside("MosaicHeight", MosaicHeight, 1, kMaxMosaicSide);
  if (std::int64_t(MosaicWidth) * MosaicHeight > kMaxMosaicPixels)
    return "the mosaic of " + std::to_string(MosaicWidth) + " x " + std::to_string(MosaicHeight) +
           " pixels is larger than " + std::to_string(kMaxMosaicPixels) + " pixels";
  if (CellWidth < 1 || CellWidth > MosaicWidth)
    return outside("CellWidth", CellWidth, 1, MosaicWidth);
  if (CellHeight < 1 || CellHeight > MosaicHeight)
    return outside("CellHeight", CellHeight, 1, MosaicHeight);
  if (BorderSize < 0 || BorderSize > kMaxBorderSize)
    return outside("BorderSize", BorderSize, 0, kMaxBorderSize);
  if (MinRepeatRadius < 0 || MinRepeatRadius > kMaxRepeatRadius)
    return outside("MinRepeatRadius", MinRepeatRadius, 0, kMaxRepeatRadius);
  if (ColorEnhance < 0 || ColorEnhance > kMaxColorEnhance)
    return outside("ColorEnhance", ColorEnhance, 0, kMaxColorEnhance);
  if (MaskIndex < 1 || MaskIndex > kMaxCatalogueNumber)
    return outside("MaskIndex", MaskIndex, 1, kMaxCatalogueNumber);
  if (PatternIndex < 1 || PatternIndex > kMaxCatalogueNumber)
    return outside("PatternIndex", PatternIndex, 1, kMaxCatalogueNumber);
  if (LimitRepeat && MaxRepeatTimes < 1)
    return "MaxRepeatTimes " + std::to_string(MaxRepeatTimes) +
           " with LimitRepeat leaves no photo to place";
  // PageWidth or PageHeight below 1: one page of the mosaic's size.
  if (PageWidth >= 1 && PageHeight >= 1) {
    // A mosaic smaller than kMinPageSide lowers the limit to its own side, so that one page of its
    // size is accepted.
    const std::int64_t least[2] = {std::min(kMinPageSide, MosaicWidth), std::min(kMinPageSide, MosaicHeight)};
    if (PageWidth < least[0]) return outside("PageWidth", PageWidth, least[0], kMaxMosaicSide);
    if (PageHeight < least[1]) return outside("PageHeight", PageHeight, least[1], kMaxMosaicSide);
    // Rounds up, since a partly filled page still needs a file: a mosaic 1024 wide on pages 500
    // wide takes 3 columns.
    const std::int64_t columns = (std::int64_t(MosaicWidth) + PageWidth - 1) / PageWidth;
    const std::int64_t rows = (std::int64_t(MosaicHeight) + PageHeight - 1) / PageHeight;
    if (columns * rows > kMaxPageFiles)
      return "pages of " + std::to_string(PageWidth) + " x " + std::to_string(PageHeight) +
             " pixels make " + std::to_string(columns * rows) + " page files, more than " +
             std::to_string(kMaxPageFiles);
  }
  return {};
}

}  // namespace zb
