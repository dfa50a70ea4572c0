// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "viewer/view_state.h"

namespace zb {
namespace {

TEST(ViewState, ClampOriginRules) {
  struct Case {
    int origin, panel, canvas, expected;
  };
  for (const Case& c : {
           Case{0, 800, 500, 0},      // canvas narrower than the panel: the second rule wins
           Case{120, 800, 500, 0},    // likewise from any origin
           Case{700, 300, 1000, 700},  // inside
           Case{900, 300, 1000, 700},  // past the end
           Case{1000, 300, 1000, 700},  // a bar at its maximum
           Case{-5, 300, 1000, 0},
       })
    EXPECT_EQ(ClampOrigin(c.origin, c.panel, c.canvas), c.expected)
        << c.origin << " " << c.panel << " " << c.canvas;
}

TEST(ViewState, ScrollBarsClampOnlyTheirOwnCoordinate) {
  TViewState v;
  v.ViewOriginY = 5000;  // out of range on purpose: the horizontal bar leaves it alone
  HorizontalScrolled(v, 1000, 300, 1000);
  EXPECT_EQ(v.ViewOriginX, 700);
  EXPECT_EQ(v.ViewOriginY, 5000);
  TViewState atEnd;
  HorizontalScrolled(atEnd, 700, 300, 1000);
  EXPECT_EQ(atEnd.ViewOriginX, v.ViewOriginX);  // maximum CW and CW - W show the same
  VerticalScrolled(v, 5000, 200, 600);
  EXPECT_EQ(v.ViewOriginY, 400);
  EXPECT_EQ(v.ViewOriginX, 700);
}

TEST(ViewState, VisibleRectIsCutToTheCanvas) {
  TViewState v;
  ClampViewOrigin(v, TSize{800, 600}, TSize{300, 200});
  EXPECT_EQ(VisibleCanvasRect(v, TSize{800, 600}, TSize{300, 200}), (TRect{0, 0, 300, 200}));
  v.ViewOriginX = 50;
  v.ViewOriginY = 40;
  EXPECT_EQ(VisibleCanvasRect(v, TSize{100, 100}, TSize{1000, 120}), (TRect{50, 40, 150, 120}));
}

TEST(ViewState, PanMovesAgainstTheDragOnceAndClamps) {
  TViewState v;
  v.ViewOriginX = 200;
  v.ViewOriginY = 200;
  PressView(v, 100, 100);
  PanView(v, 150, 120, TSize{400, 300}, TSize{2000, 1000});
  EXPECT_EQ(v.ViewOriginX, 150);
  EXPECT_EQ(v.ViewOriginY, 180);
  // A drag past the canvas start stops at 0; past the end at CW - W.
  PressView(v, 0, 0);
  PanView(v, 400, -5000, TSize{400, 300}, TSize{2000, 1000});
  EXPECT_EQ(v.ViewOriginX, 0);
  EXPECT_EQ(v.ViewOriginY, 700);
}

TEST(ViewState, OutlinePenAlternatesEveryHalfSecond) {
  for (auto [t, pen] : std::vector<std::pair<std::int64_t, TOutlinePen>>{
           {0, TOutlinePen::InsideFrameSolid},
           {499, TOutlinePen::InsideFrameSolid},
           {500, TOutlinePen::Dotted},
           {1999, TOutlinePen::Dotted},
           {2000, TOutlinePen::InsideFrameSolid}})
    EXPECT_EQ(OutlinePenAt(t), pen) << t;
}

TEST(ViewState, OutlinesFollowTheFlagsAndTheActiveWindow) {
  TzbProject07 p;
  auto cell = [](int l, int t, bool placed, bool hovered, bool selected) {
    TLayerCell c;
    c.Rect = TRect{l, t, l + 10, t + 10};
    c.Placed = placed;
    c.Hovered = hovered;
    c.Selected = selected;
    return c;
  };
  p.Layer(1).Enabled = 1;
  p.Layer(1).Cells = {cell(0, 0, true, true, false), cell(10, 0, true, false, true),
                      cell(20, 0, false, true, true), cell(30, 0, true, true, true)};
  p.Layer(2).Enabled = 0;
  p.Layer(2).Cells = {cell(0, 0, true, true, true)};
  TViewState v;
  v.ViewOriginX = 5;
  v.ViewOriginY = 2;

  const std::vector<TCellOutline> active = CellOutlines(p, v, true);
  EXPECT_EQ(active, (std::vector<TCellOutline>{{TRect{-5, -2, 5, 8}, kHoverOutline},
                                               {TRect{5, -2, 15, 8}, kSelectedOutline},
                                               {TRect{25, -2, 35, 8}, kHoverOutline},
                                               {TRect{25, -2, 35, 8}, kSelectedOutline}}));
  // Another window in front: no hovered outline, the selected ones stay.
  EXPECT_EQ(CellOutlines(p, v, false),
            (std::vector<TCellOutline>{{TRect{5, -2, 15, 8}, kSelectedOutline},
                                       {TRect{25, -2, 35, 8}, kSelectedOutline}}));
}

TEST(ViewState, OverviewGeometry) {
  // 4096 x 2048 in 256 x 256 with 842 x 474 visible at 0, 0.
  TOverviewGeometry g = OverviewGeometry(TSize{4096, 2048}, TRect{0, 0, 842, 474}, 256, 256);
  ASSERT_TRUE(g.HasPicture);
  EXPECT_DOUBLE_EQ(g.Scale, 0.0625);
  EXPECT_EQ(g.Picture, (TSize{256, 128}));
  EXPECT_EQ(g.Frame, (TRect{0, 0, 52, 29}));
  // The same canvas in a resized area scales at once.
  g = OverviewGeometry(TSize{4096, 2048}, TRect{1000, 500, 1842, 974}, 512, 400);
  EXPECT_EQ(g.Picture, (TSize{512, 256}));
  EXPECT_EQ(g.Frame, (TRect{125, 62, 230, 121}));
  EXPECT_FALSE(OverviewGeometry(TSize{0, 0}, TRect{}, 256, 256).HasPicture);
}

}  // namespace
}  // namespace zb
