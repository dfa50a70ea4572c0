/*
 * Holds the arithmetic of the mosaic view: functions that change a TViewState or compute
 * rectangles from it, given panel and canvas sizes. Scrolling and panning both end in ClampOrigin,
 * so they obey the same limits. A pan needs PressView first, because PanView measures the drag
 * from the point and origin saved there. The outline and overview functions only read their input
 * and return new values.
 */
#include "viewer/core/view_state.h"

#include <algorithm>
#include <cmath>

namespace zb {

std::int32_t ClampOrigin(std::int32_t origin, std::int32_t panel, std::int32_t canvas) {
  // The sum is taken in 64 bits so that a large origin cannot wrap. With a panel of 800, origin
  // 300 on a canvas of 1000 becomes 200; on a canvas of 600 it becomes -200, which the next test
  // raises to 0. The tests must stay in this order.
  if (std::int64_t(origin) + panel > canvas) origin = canvas - panel;
  if (origin < 0) origin = 0;
  return origin;
}

void ClampViewOriginX(TViewState& view, int panelWidth, int canvasWidth) {
  view.ViewOriginX = ClampOrigin(view.ViewOriginX, panelWidth, canvasWidth);
}

void ClampViewOriginY(TViewState& view, int panelHeight, int canvasHeight) {
  view.ViewOriginY = ClampOrigin(view.ViewOriginY, panelHeight, canvasHeight);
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

TRect VisibleCanvasRect(const TViewState& view, TSize panel, TSize canvas) {
  TRect r{view.ViewOriginX, view.ViewOriginY, view.ViewOriginX + panel.Width,
          view.ViewOriginY + panel.Height};
  // Only the far edges are cut, so an origin beyond the canvas gives Left greater than Right; the
  // caller must allow for that.
  r.Right = std::min(r.Right, canvas.Width);
  r.Bottom = std::min(r.Bottom, canvas.Height);
  return r;
}

void PressView(TViewState& view, int x, int y) {
  view.PanStartX = x;
  view.PanStartY = y;
  view.PanOriginX = view.ViewOriginX;
  view.PanOriginY = view.ViewOriginY;
}

void PanView(TViewState& view, int x, int y, TSize panel, TSize canvas) {
  // Starts from the origin at the press, not the current one. A press at x 100 with origin 50 and
  // a release at x 70 give 50 - (70 - 100) = 80.
  view.ViewOriginX = view.PanOriginX - (x - view.PanStartX);
  view.ViewOriginY = view.PanOriginY - (y - view.PanStartY);
  ClampViewOrigin(view, panel, canvas);
}

TOutlinePen OutlinePenAt(std::int64_t milliseconds) {
  // The second remainder keeps the phase in 0..999 for negative clocks too: -300 gives 700, which
  // is dotted.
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
      const TRect r{c.Rect.Left - view.ViewOriginX, c.Rect.Top - view.ViewOriginY,
                    c.Rect.Right - view.ViewOriginX, c.Rect.Bottom - view.ViewOriginY};
      // A cell both hovered and selected gives two entries with the same rectangle, and the later
      // lime one is drawn over the yellow.
      if (windowActive && c.Hovered) outlines.push_back({r, kHoverOutline});
      if (c.Selected) outlines.push_back({r, kSelectedOutline});
    }
  }
  return outlines;
}

TOverviewGeometry OverviewGeometry(TSize canvas, const TRect& visible, int areaWidth,
                                   int areaHeight) {
  TOverviewGeometry g;
  if (canvas.Width <= 0 || canvas.Height <= 0) return g;
  const double a = double(areaWidth) / canvas.Width;
  const double b = double(areaHeight) / canvas.Height;
  g.HasPicture = true;
  g.Scale = std::min(a, b);
  g.Picture = FitSize(canvas.Width, canvas.Height, TRect{0, 0, areaWidth, areaHeight});
  const long double s = g.Scale;
  // Canvas 4000 x 3000 in an area of 200 x 200 gives s = min(0.05, 0.066...) = 0.05, so a visible
  // Left of 810 becomes 40.
  const auto scaled = [s](int v) { return std::int32_t(truncl((long double)v * s)); };
  g.Frame = TRect{scaled(visible.Left), scaled(visible.Top), scaled(visible.Right),
                  scaled(visible.Bottom)};
  return g;
}

}  // namespace zb
