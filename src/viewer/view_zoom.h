// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom of the mosaic view, one axis at a time. At zoom z the view shows
// the mosaic as a "content" picture z times its size; content pixel c shows
// the mosaic pixel under its centre, floor((c + 1/2) / z). Clicks, outlines,
// the drawn picture, the scroll bars and the overview's frame all go through
// these two mappings, so they agree at every zoom. At zoom 1 content and
// mosaic pixels are the same.
#pragma once

#include <cstdint>

namespace zb {

constexpr double kMaxZoom = 32.0;

// The mosaic pixel that content pixel `content` shows.
std::int32_t MosaicAt(std::int64_t content, double zoom);
// The first content pixel that shows mosaic pixel `mosaic` or one after it;
// ContentAt(CW) is the content length of a mosaic side CW.
std::int64_t ContentAt(std::int32_t mosaic, double zoom);

// The largest zoom at which a canvas fits into the panel (1 for a canvas
// without pixels or a panel without room).
double FitZoom(int panelWidth, int panelHeight, int canvasWidth, int canvasHeight);

// The zoom steps: 1/64, 1/48, 1/32, ... 1/2, 2/3, 1, 3/2, 2, 3, ... 32.
// ZoomIn gives the next step above `zoom` (kMaxZoom at most); ZoomOut the
// next step below it, but not below `lowest`, and never above `zoom`.
double ZoomIn(double zoom);
double ZoomOut(double zoom, double lowest);
// How far zooming out goes for a canvas whose fit zoom is `fit`: the step
// at or below the fit, so the whole mosaic can be seen with a margin; 100 %
// for a canvas that fits at 100 %.
double LowestZoom(double fit);

// How far a scroll-bar arrow (a tenth of the view) and a page click (nine
// tenths) move a view of `panel` pixels; at least one pixel each.
struct TScrollSteps {
  int Single = 1, Page = 1;
};
TScrollSteps ScrollSteps(int panel);

}  // namespace zb
