// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/view_state.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zb {

// Computes the mosaic view's geometry on a TViewState that the caller owns. Surface pixels plus
// the view origin give content pixels, and MosaicAt and ContentAt join those to canvas pixels.
// Scrolling, panning, centring and zooming write the origin first and clamp it afterwards at the
// current Zoom, so a new zoom must be stored before the clamp. PanView depends on what PressView
// saved. The remaining functions derive rectangles, outlines, window places and overview scaling
// without changing the state.
std::int32_t ClampOrigin(std::int32_t origin, std::int32_t panel, std::int32_t canvas) {
  // The sum is made in 64 bits so a huge origin cannot overflow. Origin 900 with panel 300 and
  // canvas 1000 becomes 700; with canvas 200 it becomes -100, which the next line raises to 0.
  if (std::int64_t(origin) + panel > canvas) origin = canvas - panel;
  if (origin < 0) origin = 0;
  return origin;
}

namespace {

// A side of 5 pixels at zoom 0.5 gives 2, as content pixels 0 and 1 show canvas pixels 1 and 3 and
// pixel 2 would already show pixel 5.
std::int32_t ContentLength(int canvas, double zoom) {
  return canvas <= 0 ? 0 : std::int32_t(ContentAt(canvas, zoom));
}

}  // namespace

void ClampViewOriginX(TViewState& view, int panelWidth, int canvasWidth) {
  view.ViewOriginX = ClampOrigin(view.ViewOriginX, panelWidth, ContentLength(canvasWidth, view.Zoom));
}

void ClampViewOriginY(TViewState& view, int panelHeight, int canvasHeight) {
  view.ViewOriginY = ClampOrigin(view.ViewOriginY, panelHeight, ContentLength(canvasHeight, view.Zoom));
}

void ClampViewOrigin(TViewState& view, TSize panel, TSize canvas) {
  ClampViewOriginX(view, panel.Width, canvas.Width);
  ClampViewOriginY(view, panel.Height, canvas.Height);
}

void HorizontalScrolled(TViewState& view, int position, int panelWidth, int canvasWidth) {
  view.ViewOriginX = position;
  ClampViewOriginX(view, panelWidth, canvasWidth);
}

void VerticalScrolled(TViewState& view, int position, int panelHeight, int canvasHeight) {
  view.ViewOriginY = position;
  ClampViewOriginY(view, panelHeight, canvasHeight);
}

TSize ContentSize(TSize canvas, double zoom) {
  return TSize{ContentLength(canvas.Width, zoom), ContentLength(canvas.Height, zoom)};
}

TRect VisibleContentRect(const TViewState& view, TSize panel, TSize canvas) {
  const TSize content = ContentSize(canvas, view.Zoom);
  TRect r{view.ViewOriginX, view.ViewOriginY, view.ViewOriginX + std::max(panel.Width, 0),
          view.ViewOriginY + std::max(panel.Height, 0)};
  // Only the far edges are cut, so the origin must already be clamped; past the content, Right
  // would fall below Left.
  r.Right = std::min(r.Right, content.Width);
  r.Bottom = std::min(r.Bottom, content.Height);
  return r;
}

TSize ScrollRange(const TViewState& view, TSize panel, TSize canvas) {
  const TSize content = ContentSize(canvas, view.Zoom);
  return TSize{std::max(content.Width - panel.Width, 0), std::max(content.Height - panel.Height, 0)};
}

TRect VisibleCanvasRect(const TViewState& view, TSize panel, TSize canvas) {
  const TRect c = VisibleContentRect(view, panel, canvas);
  // Rounding outward would give an empty range a pixel: 3..3 at zoom 2 would become 1..2.
  if (c.IsEmpty()) return TRect{c.Left, c.Top, c.Left, c.Top};
  // Every canvas pixel the shown content pixels cover, in part or whole.
  const double z = view.Zoom;
  const auto from = [z](std::int32_t v) { return std::int32_t(std::floor(v / z)); };
  // At zoom 2, content 3..7 covers canvas 1..4. The cut to `side` matters when reduced: a canvas 4
  // wide at zoom 0.4 has 2 content pixels, whose end 2 / 0.4 = 5 becomes 4.
  const auto to = [z](std::int32_t v, int side) { return std::min(std::int32_t(std::ceil(v / z)), side); };
  return TRect{from(c.Left), from(c.Top), to(c.Right, canvas.Width), to(c.Bottom, canvas.Height)};
}

// The result is not held inside the canvas: a surface point beyond the content gives a negative or
// too large coordinate.
TCanvasPoint CanvasPointAt(const TViewState& view, int x, int y) {
  return TCanvasPoint{MosaicAt(std::int64_t(view.ViewOriginX) + x, view.Zoom),
                      MosaicAt(std::int64_t(view.ViewOriginY) + y, view.Zoom)};
}

TRect SurfaceRect(const TViewState& view, const TRect& r) {
  // Neighbouring cells share an edge without gap or overlap, because one's exclusive right and the
  // other's left go through the same mapping. The clamp covers zoomed positions beyond 32 bits.
  const auto at = [&](std::int32_t v, std::int32_t origin) {
    return std::int32_t(std::clamp<std::int64_t>(ContentAt(v, view.Zoom) - origin, INT32_MIN, INT32_MAX));
  };
  return TRect{at(r.Left, view.ViewOriginX), at(r.Top, view.ViewOriginY), at(r.Right, view.ViewOriginX),
               at(r.Bottom, view.ViewOriginY)};
}

void ZoomView(TViewState& view, double zoom, int anchorX, int anchorY, TSize panel, TSize canvas) {
  // The lower bound keeps later divisions by Zoom away from zero.
  zoom = std::clamp(zoom, 1e-6, kMaxZoom);
  // The canvas position (not only the pixel) under the anchor stays there.
  const double x = (double(view.ViewOriginX) + anchorX + 0.5) / view.Zoom;
  const double y = (double(view.ViewOriginY) + anchorY + 0.5) / view.Zoom;
  // Both anchor positions above need the old zoom, so it is replaced only now.
  view.Zoom = zoom;
  // From origin 0 and zoom 1 to zoom 2 with anchor 100: x = 100.5, the origin becomes 201 - 100 =
  // 101, and the anchor still shows canvas pixel 100. The bounds keep the conversion to 32 bits
  // defined.
  view.ViewOriginX = std::int32_t(std::clamp(std::floor(x * zoom - anchorX), -1e9, 1e9));
  view.ViewOriginY = std::int32_t(std::clamp(std::floor(y * zoom - anchorY), -1e9, 1e9));
  ClampViewOrigin(view, panel, canvas);
}

void FitView(TViewState& view, TSize panel, TSize canvas) {
  view.Zoom = FitZoom(panel.Width, panel.Height, canvas.Width, canvas.Height);
  // Origin 0 passes ClampOrigin unchanged at any size, so no clamp is needed.
  view.ViewOriginX = view.ViewOriginY = 0;
}

void ScrollView(TViewState& view, int dx, int dy, TSize panel, TSize canvas) {
  view.ViewOriginX = std::int32_t(std::clamp<std::int64_t>(std::int64_t(view.ViewOriginX) + dx, INT32_MIN, INT32_MAX));
  view.ViewOriginY = std::int32_t(std::clamp<std::int64_t>(std::int64_t(view.ViewOriginY) + dy, INT32_MIN, INT32_MAX));
  ClampViewOrigin(view, panel, canvas);
}

// For x = 100, zoom 2 and a panel 300 wide the origin becomes 201 - 150 = 51.
void CentreView(TViewState& view, int x, int y, TSize panel, TSize canvas) {
  // The middle of the canvas pixel goes to the middle of the panel.
  view.ViewOriginX = std::int32_t(std::floor((x + 0.5) * view.Zoom - panel.Width / 2.0));
  view.ViewOriginY = std::int32_t(std::floor((y + 0.5) * view.Zoom - panel.Height / 2.0));
  ClampViewOrigin(view, panel, canvas);
}

void PressView(TViewState& view, int x, int y) {
  view.PanStartX = x;
  view.PanStartY = y;
  view.PanOriginX = view.ViewOriginX;
  view.PanOriginY = view.ViewOriginY;
}

// Works from the saved press, not the current origin, so repeated calls for one press do not add
// up. Pressed at 200 with origin 50 and released at 170, the origin becomes 80.
void PanView(TViewState& view, int x, int y, TSize panel, TSize canvas) {
  view.ViewOriginX = view.PanOriginX - (x - view.PanStartX);
  view.ViewOriginY = view.PanOriginY - (y - view.PanStartY);
  ClampViewOrigin(view, panel, canvas);
}

TPlace PlaceBeside(const TRect& cell, TSize window, const TRect& screen) {
  constexpr int kGap = 8;
  // The lower bound is applied last, so a window larger than the screen keeps its left or top edge
  // visible.
  const auto hold = [&](int v, int size, int lo, int hi) { return std::max(lo, std::min(v, hi - size)); };
  const int midX = cell.Left + cell.Width() / 2 - window.Width / 2;
  const int midY = cell.Top + cell.Height() / 2 - window.Height / 2;
  struct Side {
    int x, y, room;
  };
  const Side sides[] = {
      {cell.Right + kGap, hold(midY, window.Height, screen.Top, screen.Bottom), screen.Right - cell.Right - kGap},
      {cell.Left - kGap - window.Width, hold(midY, window.Height, screen.Top, screen.Bottom),
       cell.Left - kGap - screen.Left},
      {hold(midX, window.Width, screen.Left, screen.Right), cell.Bottom + kGap, screen.Bottom - cell.Bottom - kGap},
      {hold(midX, window.Width, screen.Left, screen.Right), cell.Top - kGap - window.Height,
       cell.Top - kGap - screen.Top},
  };
  // Same order as `sides`: the first two need width, the last two height.
  const int need[] = {window.Width, window.Width, window.Height, window.Height};
  for (int i = 0; i < 4; ++i)
    if (sides[i].room >= need[i]) return TPlace{sides[i].x, sides[i].y};
  // Compares room minus need, so the smallest shortfall wins: 150 of 200 (-50) loses to 70 of 100
  // (-30). Ties keep the earlier side.
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (sides[i].room - need[i] > sides[best].room - need[best]) best = i;
  return TPlace{hold(sides[best].x, window.Width, screen.Left, screen.Right),
                hold(sides[best].y, window.Height, screen.Top, screen.Bottom)};
}

TOutlinePen OutlinePenAt(std::int64_t milliseconds) {
  // The remainder of a negative clock value is negative, so it is shifted up: -250 gives 750,
  // which is dotted.
  const std::int64_t phase = ((milliseconds % 1000) + 1000) % 1000;
  return phase / 500 == 0 ? TOutlinePen::InsideFrameSolid : TOutlinePen::Dotted;
}

std::vector<TCellOutline> CellOutlines(const TzbProject07& project, const TViewState& view,
                                       bool windowActive) {
  std::vector<TCellOutline> outlines;
  for (const TZBLayer& layer : project.Layers) {
    if (!layer.Enabled) continue;
    for (const TLayerCell& c : layer.Cells) {
      if (!c.Placed || (!c.Selected && !c.Hovered)) continue;
      const TRect r = SurfaceRect(view, c.Rect);
      // A cell both hovered and selected gets two entries with the same rectangle, lime last.
      if (windowActive && c.Hovered) outlines.push_back({r, kHoverOutline});
      if (c.Selected) outlines.push_back({r, kSelectedOutline});
    }
  }
  return outlines;
}

TOverviewGeometry OverviewGeometry(TSize canvas, const TRect& visible, int areaWidth,
                                   int areaHeight) {
  TOverviewGeometry g;
  // Returning the defaults here also avoids dividing by a zero side.
  if (canvas.Width <= 0 || canvas.Height <= 0) return g;
  const double a = double(areaWidth) / canvas.Width;
  const double b = double(areaHeight) / canvas.Height;
  g.HasPicture = true;
  g.Scale = std::min(a, b);
  g.Picture = FitSize(canvas.Width, canvas.Height, TRect{0, 0, areaWidth, areaHeight});
  const long double s = g.Scale;
  const auto scaled = [s](int v) { return std::int32_t(truncl((long double)v * s)); };
  g.Frame = TRect{scaled(visible.Left), scaled(visible.Top), scaled(visible.Right),
                  scaled(visible.Bottom)};
  return g;
}

TCanvasPoint OverviewCanvasPoint(const TOverviewGeometry& g, TSize canvas, int x, int y) {
  if (!g.HasPicture || g.Scale <= 0) return TCanvasPoint{};
  // The overview pixel's middle, in canvas pixels.
  const auto at = [&](int v, int side) {
    // At scale 0.1 and side 2000, v = 199 gives 1995 and v = 200 gives 2005, held to 1999. The
    // inner max keeps the clamp's bounds in order for an empty canvas.
    return std::clamp(std::int32_t(std::floor((v + 0.5) / g.Scale)), 0, std::max(side - 1, 0));
  };
  return TCanvasPoint{at(x, canvas.Width), at(y, canvas.Height)};
}

}  // namespace zb
