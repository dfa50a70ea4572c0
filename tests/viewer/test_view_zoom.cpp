// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "viewer/view_state.h"
#include "viewer/view_zoom.h"

namespace zb {
namespace {

const double kZooms[] = {1.0 / 64, 1.0 / 37.5, 1.0 / 8, 0.1, 1.0 / 3, 0.5, 2.0 / 3, 0.75,
                         1.0,      1.5,        2.0,     3.0, 7.3,     32.0};

// Content pixel c shows the canvas pixel under its middle; ContentAt is the
// first content pixel of a canvas pixel, consistent with it everywhere.
TEST(ViewZoom, TheTwoMappingsAgreeAtEveryZoom) {
  for (double z : kZooms) {
    for (int m = 0; m < 400; ++m) {
      const std::int64_t c = ContentAt(m, z);
      EXPECT_GE(MosaicAt(c, z), m) << z << " " << m;
      EXPECT_LT(MosaicAt(c - 1, z), m) << z << " " << m;
    }
    for (std::int64_t c = 0; c < 400; ++c) {
      // The canvas pixel shown contains the content pixel's middle.
      const double middle = (double(c) + 0.5) / z;
      const int m = MosaicAt(c, z);
      EXPECT_LE(m, middle) << z << " " << c;
      EXPECT_GT(m + 1, middle) << z << " " << c;
    }
  }
  // At 100 % the two are the same pixel.
  for (int m : {0, 1, 29999}) {
    EXPECT_EQ(ContentAt(m, 1.0), m);
    EXPECT_EQ(MosaicAt(m, 1.0), m);
  }
  // Exact at the zoom steps: 1/4 shows every fourth pixel's block, 4 repeats.
  EXPECT_EQ(MosaicAt(10, 0.25), 42);
  EXPECT_EQ(ContentAt(42, 0.25), 10);
  EXPECT_EQ(ContentAt(40, 0.25), 10);
  EXPECT_EQ(MosaicAt(11, 4.0), 2);
  EXPECT_EQ(ContentAt(3, 4.0), 12);
}

TEST(ViewZoom, StepsFitAndScrollSteps) {
  EXPECT_EQ(ZoomIn(1.0), 1.5);
  EXPECT_EQ(ZoomIn(0.7), 1.0);
  EXPECT_EQ(ZoomIn(32.0), 32.0);
  EXPECT_EQ(ZoomOut(1.0, 0.01), 2.0 / 3);
  EXPECT_EQ(ZoomOut(0.3, 0.01), 0.25);
  // Not further than the step at or below the fit (1/35.3 here: 1/48).
  const double fit = FitZoom(870, 567, 30000, 20000);
  const double lowest = LowestZoom(fit);
  EXPECT_EQ(lowest, 1.0 / 48);
  EXPECT_EQ(ZoomOut(1.0 / 24, lowest), 1.0 / 32);
  EXPECT_EQ(ZoomOut(1.0 / 32, lowest), 1.0 / 48);
  EXPECT_EQ(ZoomOut(fit, lowest), 1.0 / 48);
  EXPECT_EQ(ZoomOut(lowest, lowest), lowest);
  // A mosaic that fits at 100 % does not zoom out; one whose fit is a step
  // stops there.
  EXPECT_EQ(LowestZoom(1.3), 1.0);
  EXPECT_EQ(LowestZoom(3.2), 1.0);  // a small mosaic: 100 %, not the step below the fit
  EXPECT_EQ(LowestZoom(0.25), 0.25);
  EXPECT_EQ(LowestZoom(1.0 / 1000), 1.0 / 1000);
  // Steps in and out run through the same ladder.
  double z = 1.0;
  for (int i = 0; i < 6; ++i) z = ZoomIn(z);
  for (int i = 0; i < 6; ++i) z = ZoomOut(z, 0.001);
  EXPECT_EQ(z, 1.0);

  // The fit shows the whole canvas and fills one side of the panel.
  struct Case {
    int pw, ph, cw, ch;
  };
  for (const Case& c : {Case{870, 567, 30000, 20000}, Case{870, 567, 841, 594}, Case{640, 480, 320, 240},
                        Case{333, 777, 6600, 4658}, Case{100, 100, 3, 5}}) {
    const double f = FitZoom(c.pw, c.ph, c.cw, c.ch);
    const std::int64_t w = ContentAt(c.cw, f), h = ContentAt(c.ch, f);
    EXPECT_LE(w, c.pw);
    EXPECT_LE(h, c.ph);
    if (f < kMaxZoom) {
      EXPECT_TRUE(w >= c.pw - 1 || h >= c.ph - 1) << c.cw << "x" << c.ch << " " << w << "x" << h;
    }
  }
  EXPECT_EQ(FitZoom(870, 567, 0, 0), 1.0);

  EXPECT_EQ(ScrollSteps(870).Single, 87);
  EXPECT_EQ(ScrollSteps(870).Page, 783);
  EXPECT_EQ(ScrollSteps(5).Single, 1);
  EXPECT_EQ(ScrollSteps(0).Page, 1);
}

// A click maps to the canvas pixel the view draws there, at several zooms
// and scroll positions; outlines of a cell enclose exactly the surface
// pixels whose canvas pixel lies in it.
TEST(ViewZoom, ClicksAndOutlinesFollowZoomAndScroll) {
  const TSize panel{400, 300}, canvas{6600, 4658};
  for (double z : {1.0 / 37.5, 0.25, 2.0 / 3, 1.0, 3.0, 8.0}) {
    for (auto [ox, oy] : {std::pair{0, 0}, std::pair{123, 45}, std::pair{100000, 100000}}) {
      TViewState v;
      v.Zoom = z;
      v.ViewOriginX = ox;
      v.ViewOriginY = oy;
      ClampViewOrigin(v, panel, canvas);
      const TRect content = VisibleContentRect(v, panel, canvas);
      const TRect visible = VisibleCanvasRect(v, panel, canvas);
      EXPECT_LE(visible.Right, canvas.Width);
      EXPECT_LE(visible.Bottom, canvas.Height);
      for (auto [x, y] : {std::pair{0, 0}, std::pair{17, 230}, std::pair{399, 299}}) {
        if (x >= content.Width() || y >= content.Height()) continue;
        const TCanvasPoint p = CanvasPointAt(v, x, y);
        EXPECT_EQ(p.X, MosaicAt(v.ViewOriginX + x, z));
        EXPECT_TRUE(p.X >= visible.Left && p.X < visible.Right && p.Y >= visible.Top && p.Y < visible.Bottom)
            << z << " " << x << "," << y;
        // The outline of a one-pixel cell there encloses the point.
        const TRect r = SurfaceRect(v, TRect{p.X, p.Y, p.X + 1, p.Y + 1});
        EXPECT_TRUE(x >= r.Left && x < std::max(r.Right, r.Left + 1) && y >= r.Top &&
                    y < std::max(r.Bottom, r.Top + 1))
            << z;
      }
      // A cell's outline: the surface pixels from its left edge up to (not
      // including) its right edge show canvas pixels inside it.
      const TRect cell{visible.Left + 3, visible.Top + 2, visible.Left + 40, visible.Top + 30};
      const TRect r = SurfaceRect(v, cell);
      if (r.Left >= 0 && r.Right <= content.Width()) {
        EXPECT_GE(CanvasPointAt(v, r.Left, 0).X, cell.Left);
        EXPECT_LT(CanvasPointAt(v, r.Left - 1, 0).X, cell.Left);
        EXPECT_LT(CanvasPointAt(v, r.Right - 1, 0).X, cell.Right);
        EXPECT_GE(CanvasPointAt(v, r.Right, 0).X, cell.Right);
      }
    }
  }
}

TEST(ViewZoom, ZoomKeepsThePointUnderTheMouseAndClamps) {
  const TSize panel{800, 600}, canvas{6600, 4658};
  TViewState v;
  v.ViewOriginX = 1000;
  v.ViewOriginY = 700;
  const TCanvasPoint before = CanvasPointAt(v, 300, 200);
  // The origin is a whole content pixel: after a zoom below 100 % the point
  // is known to within one content pixel of the smallest zoom passed.
  double smallest = 1.0;
  for (double z : {1.5, 4.0, 1.0, 0.5, 0.25, 1.0, 2.0}) {
    ZoomView(v, z, 300, 200, panel, canvas);
    EXPECT_EQ(v.Zoom, z);
    smallest = std::min(smallest, z);
    const TCanvasPoint after = CanvasPointAt(v, 300, 200);
    EXPECT_LE(std::abs(after.X - before.X), int(1 / smallest) / 2) << z;
    EXPECT_LE(std::abs(after.Y - before.Y), int(1 / smallest) / 2) << z;
    if (smallest == 1.0) {
      EXPECT_EQ(after, before) << z;
    }
  }

  // Zooming out near the end keeps the view inside the canvas.
  v.Zoom = 1.0;
  v.ViewOriginX = 6600 - 800;
  ZoomView(v, 0.25, 799, 0, panel, canvas);
  EXPECT_EQ(v.ViewOriginX, 850);  // 1650 content pixels, 800 shown
  ZoomView(v, 1.0 / 3, 799, 0, panel, canvas);
  EXPECT_LE(v.ViewOriginX, 2200 - 800);

  // Fit: the whole canvas from its corner, nothing to scroll.
  FitView(v, panel, canvas);
  EXPECT_EQ(v.ViewOriginX, 0);
  EXPECT_EQ(v.ViewOriginY, 0);
  EXPECT_EQ(ScrollRange(v, panel, canvas), (TSize{0, 0}));
  EXPECT_EQ(VisibleCanvasRect(v, panel, canvas), (TRect{0, 0, 6600, 4658}));
}

TEST(ViewZoom, ScrollingAndCentringStayInside) {
  const TSize panel{800, 600}, canvas{2000, 1500};
  TViewState v;
  v.Zoom = 2.0;  // 4000 x 3000 content
  EXPECT_EQ(ScrollRange(v, panel, canvas), (TSize{3200, 2400}));
  ScrollView(v, 80, -60, panel, canvas);
  EXPECT_EQ(v.ViewOriginX, 80);
  EXPECT_EQ(v.ViewOriginY, 0);
  ScrollView(v, 100000, 100000, panel, canvas);
  EXPECT_EQ(v.ViewOriginX, 3200);
  EXPECT_EQ(v.ViewOriginY, 2400);
  // A resize re-clamps both directions.
  ClampViewOrigin(v, TSize{1600, 1000}, canvas);
  EXPECT_EQ(v.ViewOriginX, 2400);
  EXPECT_EQ(v.ViewOriginY, 2000);

  CentreView(v, 1000, 750, panel, canvas);
  EXPECT_EQ(v.ViewOriginX, 2001 - 400);
  EXPECT_EQ(v.ViewOriginY, 1501 - 300);
  EXPECT_EQ(CanvasPointAt(v, 400, 300), (TCanvasPoint{1000, 750}));
  CentreView(v, 0, 1499, panel, canvas);
  EXPECT_EQ(v.ViewOriginX, 0);
  EXPECT_EQ(v.ViewOriginY, 2400);

  // At 100 % a scroll bar's position is clamped on its own axis only.
  TViewState plain;
  HorizontalScrolled(plain, 5000, 800, 2000);
  EXPECT_EQ(plain.ViewOriginX, 1200);
}

TEST(ViewZoom, OverviewClicksFindTheirCanvasPoint) {
  const TSize canvas{4096, 2048};
  const TOverviewGeometry g = OverviewGeometry(canvas, TRect{0, 0, 842, 474}, 256, 256);
  EXPECT_EQ(OverviewCanvasPoint(g, canvas, 0, 0), (TCanvasPoint{8, 8}));
  EXPECT_EQ(OverviewCanvasPoint(g, canvas, 128, 64), (TCanvasPoint{2056, 1032}));
  // Beyond the picture: held at the canvas edge.
  EXPECT_EQ(OverviewCanvasPoint(g, canvas, 300, 200), (TCanvasPoint{4095, 2047}));
  EXPECT_EQ(OverviewCanvasPoint(g, canvas, -5, -5), (TCanvasPoint{0, 0}));
}

// A window opened for a cell goes beside it, on the first side with room.
TEST(ViewZoom, WindowsGoBesideTheirCell) {
  const TRect screen{0, 0, 1920, 1080};
  const TSize picker{601, 240};
  struct Case {
    TRect cell;
    TPlace place;
  };
  for (const Case& c : {
           Case{TRect{100, 400, 140, 440}, TPlace{148, 300}},    // right, centred on the cell
           Case{TRect{1500, 400, 1540, 440}, TPlace{891, 300}},  // no room right: left
           Case{TRect{400, 20, 1400, 60}, TPlace{600, 68}},      // a wide cell: below
           Case{TRect{100, 0, 140, 30}, TPlace{148, 0}},         // held inside the screen
       }) {
    const TPlace p = PlaceBeside(c.cell, picker, screen);
    EXPECT_EQ(p, c.place) << c.cell.Left;
    const bool overlaps = p.X < c.cell.Right && p.X + picker.Width > c.cell.Left && p.Y < c.cell.Bottom &&
                          p.Y + picker.Height > c.cell.Top;
    EXPECT_FALSE(overlaps);
  }
  // No side has room: the largest one, inside the screen.
  const TPlace p = PlaceBeside(TRect{100, 100, 700, 500}, TSize{601, 240}, TRect{0, 0, 800, 600});
  EXPECT_GE(p.X, 0);
  EXPECT_LE(p.X + 601, 800);
}

}  // namespace
}  // namespace zb
