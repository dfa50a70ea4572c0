// SPDX-License-Identifier: GPL-3.0-or-later
#include "layer.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include "foundation/parallel.h"
#include "imaging/image_files.h"
#include "library/signature.h"

namespace zb {

void TZBLayer::BuildLayer(const TLayerPattern& pattern, int canvasWidth, int canvasHeight,
                          int cellWidth, int cellHeight, TBitmap32& mainImage,
                          TProgress& progress) {
  Enabled = pattern.Enabled;
  if (!Enabled) return;
  LayerPattern = pattern;
  std::error_code ec;
  if (pattern.HasMaskImage && std::filesystem::is_regular_file(pattern.MaskImageFile, ec))
    LoadImageFile32(MaskBitmap, pattern.MaskImageFile);
  CanvasWidth = canvasWidth;
  CanvasHeight = canvasHeight;
  CellWidth = cellWidth;
  CellHeight = cellHeight;
  StepX = LayerStep(cellWidth, pattern.HorzFactor);
  StepY = LayerStep(cellHeight, pattern.VertFactor);
  OffsetX = LayerOffset(cellWidth, pattern.HorzOffset);
  OffsetY = LayerOffset(cellHeight, pattern.VertOffset);
  const std::int64_t count =
      LayerCellCount(pattern, canvasWidth, canvasHeight, cellWidth, cellHeight);
  Columns = StepX > 0 ? canvasWidth / StepX : 0;
  Rows = StepY > 0 ? canvasHeight / StepY : 0;
  if (count == 0) Columns = Rows = 0;
  CellCount = std::int32_t(count);
  Cells.assign(std::size_t(count), TLayerCell{});
  // The main image is made opaque once for everything drawn from it later
  // (the cells' main-image blend relies on it).
  if (count > 0) {
    mainImage.DrawMode = TDrawMode::Blend;
    mainImage.StretchFilter = TStretchFilter::Spline;
    mainImage.SetAlpha(255);
  }
  progress.Stage("Laying out cells", CellCount);
  // Each cell's signature depends on its rectangle and the main image only:
  // other threads sign the cells a row at a time, in order, and this thread
  // hands them out one by one with the progress and the event processing of
  // a plain loop.
  const auto make = [&](std::int64_t i) {
    const int col = int(i % Columns), row = int(i / Columns);
    const int left = StepX * col + OffsetX, top = StepY * row + OffsetY;
    SetCellRect(int(i), TRect{left, top, left + CellWidth, top + CellHeight}, mainImage);
    Cells[std::size_t(i)].Reserved464 = 9;
  };
  const int threads = CellCount >= 256 ? ThreadCount() : 1;
  const std::int64_t chunk = std::max(Columns, 16);
  PrepareInOrder(
      CellCount, chunk, 4 * std::int64_t(threads), make,
      [&](std::int64_t i) {
        progress.Yield();
        progress.Progress(int(i * 100 / CellCount));
        progress.Step(i + 1);
      },
      threads);
}

void TZBLayer::SetCellRect(int index, const TRect& rect, TBitmap32& mainImage) {
  TLayerCell& cell = Cells.at(std::size_t(index));
  cell.Rect = rect;
  cell.Signature = RegionSignature(rect, mainImage, CanvasWidth, CanvasHeight);
  cell.Priority = 1;
}

}  // namespace zb
