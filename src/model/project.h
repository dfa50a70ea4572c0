// SPDX-License-Identifier: GPL-3.0-or-later
// The project object: where a mosaic's files live, the canvas and cell sizes,
// the cell shape, the matching and repeat rules, the cell effects, the two
// response curves and the seven layers whose cells make up the mosaic.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "imaging/bitmap32.h"
#include "model/layer.h"
#include "model/pattern.h"
#include "foundation/progress.h"

namespace zb {

struct TCurvePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const TCurvePoint&, const TCurvePoint&) = default;
};

using TCurvePoints = std::array<TCurvePoint, 5>;  // points 1..5 at indices 0..4
using TCurveTable = std::array<std::int32_t, 256>;

constexpr int kLayerCount = 7;

// Limits of what a project can hold. A mosaic side is at most 30 000 pixels
// and the whole mosaic at most 2^28 pixels (the canvas then takes 1 GB);
// cells are at least 1 pixel and at most the mosaic's size; the cell border
// is 0..20 pixels, the repeat radius 0..100 cells and the colour enhance
// 0..100 percent, as the windows offer them; the layers together hold at
// most 2^20 cells (576 MB of cell records).
constexpr std::int32_t kMaxMosaicSide = 30000;
constexpr std::int64_t kMaxMosaicPixels = std::int64_t(1) << 28;
constexpr std::int32_t kMaxBorderSize = 20;
constexpr std::int32_t kMaxRepeatRadius = 100;
constexpr std::int32_t kMaxColorEnhance = 100;
constexpr std::int64_t kMaxProjectCells = std::int64_t(1) << 20;
// Pages of a multi-page mosaic are at least 64 pixels on each side (or the
// mosaic's side when that is shorter), and a mosaic has at most 4096 page
// files. Mask and pattern numbers are 1-based and at most 1000; with
// LimitRepeat a photo may be used at least once.
constexpr std::int32_t kMinPageSide = 64;
constexpr std::int64_t kMaxPageFiles = 4096;
constexpr std::int32_t kMaxCatalogueNumber = 1000;
// The main image is enlarged to at most this many pixels (1 GB).
constexpr std::int64_t kMaxMainImagePixels = std::int64_t(1) << 28;

// What EnsureMainImageResolution did.
struct TMainImageEnlargement {
  bool Enlarged = false;
  bool Capped = false;  // less than the plain rule asked for
  int Width = 0, Height = 0;  // the new size, when enlarged
  std::string LogLine() const;  // empty unless capped
};

// Fills `table` from five control points: the points are clamped to 0..255
// and sorted by x in place, then joined by straight segments, flat before
// the first and after the last point.
void BuildCurveTable(TCurvePoints& points, TCurveTable& table);

class TzbProject07 {
 public:
  // Paths and identity.
  std::string Projectpath;  // without a trailing separator
  std::string Projectname;
  std::string OrgMainimageFilename;
  std::string MainimageFilename;

  // State and geometry.
  std::int32_t ProjectStage = 0;  // 0 nothing built, 1 layout saved, 2 drawn
  std::int32_t MosaicWidth = 0, MosaicHeight = 0;
  std::int32_t CellWidth = 0, CellHeight = 0;
  std::int32_t Ppi = 0;
  std::int32_t PageWidth = 0, PageHeight = 0;

  // Main image.
  std::uint8_t MainImageLoaded = 0;
  std::uint8_t CropMainImage = 0;
  std::uint8_t MonochromeMain = 0;

  // Cell appearance.
  std::int32_t BorderSize = 0;
  TColor BorderColor = 0;  // 0x00BBGGRR
  std::uint8_t CropCellImage = 0;
  std::uint8_t MonochromeCells = 0;
  std::uint8_t AllowHFlip = 0, AllowVFlip = 0;
  std::int32_t ColorEnhance = 0;
  std::int32_t AlphaMain = 0;
  std::int32_t AlphaPen = 0;
  std::uint8_t StretchFilter = 0;
  TCurvePoints EnhancePoints{};
  TCurvePoints AlphaPoints{};

  // Matching and repetition.
  std::int32_t RandomLevel = 0;
  std::int32_t MaxAvgColorDiff = 0;
  std::int32_t MaxSingleColorDiff = 0;
  std::int32_t MaxShapeDiff = 0;
  std::uint8_t LimitRepeat = 0;
  std::int32_t MinRepeatTimes = 0;
  std::int32_t MaxRepeatTimes = 0;
  std::int32_t MinRepeatRadius = 0;

  // Cell shape.
  std::int32_t MaskIndex = 0;     // 1-based
  std::int32_t PatternIndex = 0;  // 1-based within the mask
  TZBPattern Pattern;

  // Settings no window changes; stored with the project.
  TColor BackgroundColor = 0;
  std::uint8_t MainImageBackground = 1;
  std::uint8_t UseAllPhotos = 0;
  std::int32_t JpegQuality = 0;
  std::uint8_t JpegProgressive = 0;
  // The reserved and padding bytes of project.ZB8 in file order: zero in a
  // new project, what was read after a load, so a save writes them back.
  std::array<std::uint8_t, 108> ReservedBytes{};

  // Derived from the control points by BuildCurves.
  TCurveTable EnhanceCurve{};
  TCurveTable AlphaCurve{};

  // Layers 1..7 at indices 0..6; layer 7 never gets a pattern.
  std::array<TZBLayer, kLayerCount> Layers;
  TZBLayer& Layer(int k) { return Layers.at(std::size_t(k - 1)); }
  const TZBLayer& Layer(int k) const { return Layers.at(std::size_t(k - 1)); }

  // A new project: empty layers and the defaults.
  TzbProject07();

  void SetDefaults();
  // Copies the settings of `source` (not Pattern, the curves or the layers).
  void AssignSettings(const TzbProject07& source);
  void BuildCurves();
  // Number of cells the enabled layers of `pattern` give on the canvas.
  std::int64_t CountPatternCells(const TZBPattern& pattern) const;
  // Enlarges `mainImage` when it has fewer than 64 pixels per cell of
  // Pattern: both sides are multiplied by s = 64 x cells / pixels. When that
  // would exceed kMaxMainImagePixels, the image is instead enlarged to
  // exactly 64 pixels per cell (both sides by the square root of s), and at
  // most to kMaxMainImagePixels; the answer then says it was capped.
  TMainImageEnlargement EnsureMainImageResolution(TBitmap32& mainImage) const;
  // The size EnsureMainImageResolution gives a width x height main image.
  TMainImageEnlargement MainImageTargetSize(int width, int height) const;
  // "Make Grids": enlarges the main image when needed, then lays the grids of
  // the six layer patterns of Pattern over the canvas. Layer 7 is left alone.
  // A pattern that would give more than kMaxProjectCells cells is refused
  // with std::runtime_error before anything is built. A capped enlargement
  // is logged through `progress`.
  void BuildLayers(TBitmap32& mainImage, TProgress& progress);
  // Empty when the settings are ones a project can have; otherwise what is
  // wrong ("CellWidth 0 is outside 1..MosaicWidth" ...). The one check of
  // the limits above: the project loader, the render job, project creation
  // and the command line all ask it. Whether the mask and pattern exist is
  // the catalogue's question (PatternChoiceProblem).
  std::string SettingsProblem() const;
};

}  // namespace zb
