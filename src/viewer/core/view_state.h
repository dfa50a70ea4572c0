// What the mosaic view shows and how the mouse and the scroll bars move it:
// the view origin kept inside the canvas, the visible part of the canvas, a
// right-button pan applied at release, the cell outlines of the periodic
// redraw and the overview's scaled picture and frame. No window here.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/resample.h"
#include "model/project.h"

namespace zb {

// The cell tool a click on the view applies.
enum class TToolMode { CellInfo, ChangeFast, PickCell };

struct TViewState {
  std::int32_t ViewOriginX = 0, ViewOriginY = 0;  // canvas point at the surface's top-left
  TRect VisibleRect{};                            // canvas part copied by the last refresh
  TToolMode ToolMode = TToolMode::CellInfo;
  std::int32_t PanStartX = 0, PanStartY = 0;      // surface point of the last press
  std::int32_t PanOriginX = 0, PanOriginY = 0;    // the origin at that press
  bool Closing = false;                           // no redraws once the window closes
};

// Keeps one coordinate of the origin inside the canvas: first pulled back so
// that the panel does not run past the canvas end, then raised to 0, so a
// canvas narrower than the panel gives 0.
std::int32_t ClampOrigin(std::int32_t origin, std::int32_t panel, std::int32_t canvas);
void ClampViewOriginX(TViewState& view, int panelWidth, int canvasWidth);
void ClampViewOriginY(TViewState& view, int panelHeight, int canvasHeight);
// Both rules.
void ClampViewOrigin(TViewState& view, TSize panel, TSize canvas);

// A scroll bar moved: its position becomes that coordinate of the origin,
// clamped by that coordinate's rule only.
void HorizontalScrolled(TViewState& view, int position, int panelWidth, int canvasWidth);
void VerticalScrolled(TViewState& view, int position, int panelHeight, int canvasHeight);

// The canvas part a panel of `panel` shows from the current origin, cut to
// the canvas.
TRect VisibleCanvasRect(const TViewState& view, TSize panel, TSize canvas);

// A press of any button on the surface.
void PressView(TViewState& view, int x, int y);
// The release of the right button: the origin moves against the drag,
// both rules applied.
void PanView(TViewState& view, int x, int y, TSize panel, TSize canvas);

// The pen of the outlines at a millisecond clock value: solid in the first
// half of every second, dotted in the second.
enum class TOutlinePen { InsideFrameSolid, Dotted };
TOutlinePen OutlinePenAt(std::int64_t milliseconds);

// One outline of the periodic redraw, in surface coordinates.
struct TCellOutline {
  TRect Rect;
  TColor32 Color;
  friend bool operator==(const TCellOutline&, const TCellOutline&) = default;
};
constexpr TColor32 kHoverOutline = 0xFFFFFF00u;     // yellow
constexpr TColor32 kSelectedOutline = 0xFF00FF00u;  // lime
// The outlines of layers 1..7 in drawing order: of every placed cell of an
// enabled layer, the hovered one in yellow while the window is active, then
// the selected one in lime.
std::vector<TCellOutline> CellOutlines(const TzbProject07& project, const TViewState& view,
                                       bool windowActive);

// The overview of a canvas in an image area of areaWidth x areaHeight: the
// scale s = min(areaWidth / CW, areaHeight / CH), the picture
// Trunc(CW s) x Trunc(CH s) and the indicator frame, the visible rectangle
// scaled by s and truncated. Empty (HasPicture false) for a canvas without
// pixels.
struct TOverviewGeometry {
  bool HasPicture = false;
  double Scale = 0;
  TSize Picture;
  TRect Frame{};
};
TOverviewGeometry OverviewGeometry(TSize canvas, const TRect& visible, int areaWidth,
                                   int areaHeight);

}  // namespace zb
