// SPDX-License-Identifier: GPL-3.0-or-later
// Layers of a mosaic and their cell records. A cell record is stored in
// project.LYS byte for byte, so its field offsets are a file format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/bitmap32.h"
#include "library/color_signature.h"
#include "model/pattern.h"
#include "foundation/progress.h"

namespace zb {

struct TLayerCell {
  TRect Rect;                        // 0: on the canvas, right/bottom exclusive
  ColorSignature Signature;          // 16: the main image under the cell
  std::int32_t Reserved360 = 0;      // 360
  std::int32_t PhotoIndex = -1;      // 364: line of the cell image list, -1 none
  std::int32_t ColorOffsetB = 0;     // 368
  std::int32_t ColorOffsetG = 0;     // 372
  std::int32_t ColorOffsetR = 0;     // 376
  std::int32_t ShiftR = 0;           // 380
  std::int32_t ShiftG = 0;           // 384
  std::int32_t ShiftB = 0;           // 388
  std::int32_t FinalDiff = 0;        // 392
  std::int32_t MatchDiff = 0;        // 396
  std::int32_t ErrorBefore = 0;      // 400
  std::int32_t AvgColorError = 0;    // 404
  std::int32_t MaxColorError = 0;    // 408
  std::int32_t Reserved412 = 0;      // 412
  std::int32_t MainAlpha = 0;        // 416
  std::int32_t ErrorAfter = 0;       // 420
  std::int32_t CandidateCount = 0;   // 424
  std::uint8_t Reserved428[2] = {};  // 428
  std::uint8_t FlipH = 0;            // 430
  std::uint8_t FlipV = 0;            // 431
  std::uint8_t Placed = 0;           // 432: the cell shows PhotoIndex
  std::uint8_t Reserved433 = 0;      // 433
  std::uint8_t Selected = 0;         // 434
  std::uint8_t Reserved435 = 0;      // 435
  std::int32_t RotationAngle = 0;    // 436: degrees, always 0 here
  std::uint8_t Reserved440[12] = {}; // 440
  std::uint8_t Hovered = 0;          // 452
  std::uint8_t Reserved453[3] = {};  // 453
  std::int32_t AllowedPhotoCount = 0;       // 456
  std::int32_t FilteredCandidateCount = 0;  // 460
  std::int32_t Reserved464 = 0;      // 464: written as 9 when the grid is built
  std::int32_t Priority = 0;         // 468
  std::uint8_t Reserved472[104] = {};  // 472
};

static_assert(sizeof(TLayerCell) == 576);
static_assert(offsetof(TLayerCell, Signature) == 16);
static_assert(offsetof(TLayerCell, Reserved360) == 360);
static_assert(offsetof(TLayerCell, PhotoIndex) == 364);
static_assert(offsetof(TLayerCell, ColorOffsetB) == 368);
static_assert(offsetof(TLayerCell, ColorOffsetR) == 376);
static_assert(offsetof(TLayerCell, ShiftR) == 380);
static_assert(offsetof(TLayerCell, ShiftB) == 388);
static_assert(offsetof(TLayerCell, FinalDiff) == 392);
static_assert(offsetof(TLayerCell, MatchDiff) == 396);
static_assert(offsetof(TLayerCell, ErrorBefore) == 400);
static_assert(offsetof(TLayerCell, MaxColorError) == 408);
static_assert(offsetof(TLayerCell, MainAlpha) == 416);
static_assert(offsetof(TLayerCell, ErrorAfter) == 420);
static_assert(offsetof(TLayerCell, CandidateCount) == 424);
static_assert(offsetof(TLayerCell, FlipH) == 430);
static_assert(offsetof(TLayerCell, FlipV) == 431);
static_assert(offsetof(TLayerCell, Placed) == 432);
static_assert(offsetof(TLayerCell, Selected) == 434);
static_assert(offsetof(TLayerCell, RotationAngle) == 436);
static_assert(offsetof(TLayerCell, Hovered) == 452);
static_assert(offsetof(TLayerCell, AllowedPhotoCount) == 456);
static_assert(offsetof(TLayerCell, FilteredCandidateCount) == 460);
static_assert(offsetof(TLayerCell, Reserved464) == 464);
static_assert(offsetof(TLayerCell, Priority) == 468);
static_assert(offsetof(TLayerCell, Reserved472) == 472);

class TZBLayer {
 public:
  std::vector<TLayerCell> Cells;  // row by row
  std::uint8_t Enabled = 0;
  std::int32_t CellCount = 0;
  std::int32_t CanvasWidth = 0, CanvasHeight = 0;
  std::int32_t CellWidth = 0, CellHeight = 0;
  std::int32_t StepX = 0, StepY = 0;
  std::int32_t OffsetX = 0, OffsetY = 0;
  std::int32_t Columns = 0, Rows = 0;
  TLayerPattern LayerPattern;
  TBitmap32 MaskBitmap;

  // No cells; every other field keeps its value.
  void ClearLayer() {
    CellCount = 0;
    Cells.clear();
  }

  // Lays the grid of `pattern` over a canvas of canvasWidth x canvasHeight
  // with cells of cellWidth x cellHeight, each carrying the signature of the
  // main image under it. A disabled pattern, or one whose pitch truncates to
  // 0, gives no cells.
  void BuildLayer(const TLayerPattern& pattern, int canvasWidth, int canvasHeight, int cellWidth,
                  int cellHeight, TBitmap32& mainImage, TProgress& progress);
  // Stores the rectangle of cell `index` and the signature under it.
  void SetCellRect(int index, const TRect& rect, TBitmap32& mainImage);
};

}  // namespace zb
