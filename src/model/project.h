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
  // Enlarges `mainImage` when it has fewer than 64 pixels per cell of Pattern.
  void EnsureMainImageResolution(TBitmap32& mainImage) const;
  // "Make Grids": enlarges the main image when needed, then lays the grids of
  // the six layer patterns of Pattern over the canvas. Layer 7 is left alone.
  void BuildLayers(TBitmap32& mainImage, TProgress& progress);
};

}  // namespace zb
