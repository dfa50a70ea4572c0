// SPDX-License-Identifier: GPL-3.0-or-later
// What the mosaic view shows and how the mouse, the keys and the scroll bars
// move it: the zoom, the view origin kept inside the zoomed canvas, the
// visible part of the canvas, a right-button pan applied at release, the
// cell outlines of the periodic redraw and the overview's scaled picture,
// frame and clicks. No window here.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/resample.h"
#include "model/project.h"
#include "viewer/view_zoom.h"

namespace zb {

// The cell tool a click on the view applies.
enum class TToolMode { CellInfo, ChangeFast, PickCell };

// The origin is a point of the zoomed canvas (the content, see view_zoom.h):
// at zoom 1 it is the canvas point at the surface's top-left.
struct TViewState {
  double Zoom = 1.0;                              // screen pixels per canvas pixel
  std::int32_t ViewOriginX = 0, ViewOriginY = 0;  // content point at the surface's top-left
  TRect VisibleRect{};                            // canvas part shown by the last refresh
  TToolMode ToolMode = TToolMode::CellInfo;
  std::int32_t PanStartX = 0, PanStartY = 0;      // surface point of the last press
  std::int32_t PanOriginX = 0, PanOriginY = 0;    // the origin at that press
  bool Closing = false;                           // no redraws once the window closes
};

// Keeps one coordinate of the origin inside the canvas: first pulled back so
// that the panel does not run past the canvas end, then raised to 0, so a
// canvas narrower than the panel gives 0.
std::int32_t ClampOrigin(std::int32_t origin, std::int32_t panel, std::int32_t canvas);
// The same for the view at its zoom (`canvas` in canvas pixels).
void ClampViewOriginX(TViewState& view, int panelWidth, int canvasWidth);
void ClampViewOriginY(TViewState& view, int panelHeight, int canvasHeight);
// Both rules.
void ClampViewOrigin(TViewState& view, TSize panel, TSize canvas);

// The zoomed canvas: its size, and the part of it a panel shows (the
// origin and the panel cut to the content).
TSize ContentSize(TSize canvas, double zoom);
TRect VisibleContentRect(const TViewState& view, TSize panel, TSize canvas);

// How far the scroll bars can move: the content beyond the panel, 0 when
// it fits.
TSize ScrollRange(const TViewState& view, TSize panel, TSize canvas);

// A scroll bar moved: its position becomes that coordinate of the origin,
// clamped by that coordinate's rule only.
void HorizontalScrolled(TViewState& view, int position, int panelWidth, int canvasWidth);
void VerticalScrolled(TViewState& view, int position, int panelHeight, int canvasHeight);

// The canvas part a panel of `panel` shows from the current origin, cut to
// the canvas: every canvas pixel the shown content covers in part or whole
// (at zoom 1 the origin and the panel cut to the canvas).
TRect VisibleCanvasRect(const TViewState& view, TSize panel, TSize canvas);

// The canvas pixel under surface point (x, y).
struct TCanvasPoint {
  std::int32_t X = 0, Y = 0;
  friend bool operator==(const TCanvasPoint&, const TCanvasPoint&) = default;
};
TCanvasPoint CanvasPointAt(const TViewState& view, int x, int y);
// A canvas rectangle (right and bottom exclusive) on the surface.
TRect SurfaceRect(const TViewState& view, const TRect& canvasRect);

// A new zoom that keeps the canvas point under surface point (anchorX,
// anchorY) where it is, as far as the clamped origin allows.
void ZoomView(TViewState& view, double zoom, int anchorX, int anchorY, TSize panel, TSize canvas);
// The zoom that shows the whole canvas, from its top-left corner.
void FitView(TViewState& view, TSize panel, TSize canvas);
// Moves the origin by (dx, dy) surface pixels, both rules applied.
void ScrollView(TViewState& view, int dx, int dy, TSize panel, TSize canvas);
// Puts canvas point (x, y) at the middle of the panel, as far as the
// clamped origin allows.
void CentreView(TViewState& view, int x, int y, TSize panel, TSize canvas);

// A press of any button on the surface.
void PressView(TViewState& view, int x, int y);
// The release of the right button: the origin moves against the drag,
// both rules applied.
void PanView(TViewState& view, int x, int y, TSize panel, TSize canvas);

// Where a window of `window` size goes beside the screen rectangle `cell`
// without covering it: right of it, else left, else below, else above, each
// centred on the cell and held inside `screen`; when none fits, the side
// with the most room, held inside the screen.
struct TPlace {
  int X = 0, Y = 0;
  friend bool operator==(const TPlace&, const TPlace&) = default;
};
TPlace PlaceBeside(const TRect& cell, TSize window, const TRect& screen);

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
// The canvas point under point (x, y) of the overview's picture, held
// inside the canvas.
TCanvasPoint OverviewCanvasPoint(const TOverviewGeometry& g, TSize canvas, int x, int y);

}  // namespace zb
