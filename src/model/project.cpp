#include "project.h"

#include <algorithm>
#include <cmath>

#include "imaging/resample.h"

namespace zb {

void BuildCurveTable(TCurvePoints& points, TCurveTable& table) {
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
  if (first.x > 0)
    for (int j = 0; j <= first.x; ++j) table[std::size_t(j)] = first.y;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const TCurvePoint& a = points[i];
    const TCurvePoint& b = points[i + 1];
    if (b.x <= a.x) continue;
    for (int j = a.x; j <= b.x; ++j)
      table[std::size_t(j)] = std::int32_t(
          std::trunc(double((b.y - a.y) * (j - a.x)) / double(b.x - a.x) + double(a.y)));
  }
  if (last.x < 255)
    for (int j = last.x; j <= 255; ++j) table[std::size_t(j)] = last.y;
}

TzbProject07::TzbProject07() { SetDefaults(); }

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
  Pattern = TZBPattern{};
}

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

std::int64_t TzbProject07::CountPatternCells(const TZBPattern& pattern) const {
  std::int64_t n = 0;
  for (const TLayerPattern& layer : pattern.LayerPatterns)
    n += LayerCellCount(layer, MosaicWidth, MosaicHeight, CellWidth, CellHeight);
  return n;
}

void TzbProject07::EnsureMainImageResolution(TBitmap32& mainImage) const {
  const std::int64_t pixels = std::int64_t(mainImage.Width()) * mainImage.Height();
  if (pixels == 0) return;
  const std::int64_t need = CountPatternCells(Pattern) * 64;
  if (pixels >= need) return;
  const double s = double(need) / double(pixels);
  Resize32(mainImage, mainImage, int(std::trunc(mainImage.Width() * s)),
           int(std::trunc(mainImage.Height() * s)));
}

void TzbProject07::BuildLayers(TBitmap32& mainImage, TProgress& progress) {
  EnsureMainImageResolution(mainImage);
  for (int k = 1; k <= kMaxPatternLayers; ++k) Layer(k).ClearLayer();
  for (int k = 1; k <= kMaxPatternLayers; ++k)
    Layer(k).BuildLayer(Pattern.LayerPatterns[std::size_t(k - 1)], MosaicWidth, MosaicHeight,
                        CellWidth, CellHeight, mainImage, progress);
}

}  // namespace zb
