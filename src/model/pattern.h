// SPDX-License-Identifier: GPL-3.0-or-later
// Cell shapes: a pattern stacks up to six layers, each laying its own grid of
// cells over the canvas with its own pitch, offset and optional mask picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zb {

constexpr int kMaxPatternLayers = 6;

struct TLayerPattern {
  std::uint8_t Enabled = 0;       // the layer exists in the pattern
  std::uint8_t HasMaskImage = 0;  // the layer's mask picture file exists
  std::string MaskImageFile;      // full path, set only when it exists
  double HorzFactor = 0;          // pitch as a multiple of the cell width
  double VertFactor = 0;          // pitch as a multiple of the cell height
  double HorzOffset = 0;          // grid shift as a multiple of the cell width
  double VertOffset = 0;          // grid shift as a multiple of the cell height
};

struct TZBPattern {
  std::string MaskName;
  std::string PatternName;
  std::int32_t LayerCount = 0;
  // Layers 1..6 at indices 0..5; slots beyond LayerCount stay all zero.
  std::array<TLayerPattern, kMaxPatternLayers> LayerPatterns{};
};

// Pitch of a layer grid in pixels: Trunc(cell size x factor), the product
// formed in extended precision (10 x 0.7 gives 6). A step below 1 pixel gives
// a layer without cells.
std::int32_t LayerStep(std::int32_t cellSize, double factor);
// Shift of a layer grid in pixels, formed the same way (0 when it does not fit).
std::int32_t LayerOffset(std::int32_t cellSize, double factor);

// Number of cells a layer pattern lays over a canvas; 0 when it is not
// enabled or its pitch truncates to 0.
std::int64_t LayerCellCount(const TLayerPattern& layer, std::int32_t canvasWidth,
                            std::int32_t canvasHeight, std::int32_t cellWidth,
                            std::int32_t cellHeight);

}  // namespace zb
