// SPDX-License-Identifier: GPL-3.0-or-later
#include "pattern.h"

#include <cmath>

namespace zb {

// Converts a layer's relative pitch and shift into pixels and counts the cells that result.
// LayerCellCount takes its pitch from LayerStep, as BuildLayer does, so both arrive at the same
// grid.
std::int32_t LayerStep(std::int32_t cellSize, double factor) {
  const long double step = std::trunc((long double)cellSize * factor);
  if (!(step >= 1)) return 0;  // also catches NaN
  return step >= 2147483647.0L ? 2147483647 : std::int32_t(step);
}

std::int32_t LayerOffset(std::int32_t cellSize, double factor) {
  const long double offset = std::trunc((long double)cellSize * factor);
  // NaN fails these comparisons as well. Negative shifts are valid: 48 x -0.5 gives -24.
  if (!(offset > -2147483648.0L && offset < 2147483647.0L)) return 0;
  return std::int32_t(offset);
}

std::int64_t LayerCellCount(const TLayerPattern& layer, std::int32_t canvasWidth,
                            std::int32_t canvasHeight, std::int32_t cellWidth,
                            std::int32_t cellHeight) {
  if (!layer.Enabled) return 0;
  const std::int32_t stepX = LayerStep(cellWidth, layer.HorzFactor);
  const std::int32_t stepY = LayerStep(cellHeight, layer.VertFactor);
  if (stepX == 0 || stepY == 0 || canvasWidth <= 0 || canvasHeight <= 0) return 0;
  // Widened before multiplying, since a pitch of 1 on 65536 x 65536 gives 4294967296 cells, too
  // many for 32 bits.
  return std::int64_t(canvasWidth / stepX) * (canvasHeight / stepY);
}

}  // namespace zb
