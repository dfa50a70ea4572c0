// SPDX-License-Identifier: GPL-3.0-or-later
// The point editor's arithmetic: settling the points, finding and dragging
// them, and the preview bars.
#include <gtest/gtest.h>

#include "curves/point_editing.h"

namespace zb {
namespace {

TEST(PointEditing, PreviewBarsOfTheDefaultCurves) {
  TzbProject07 defaults;
  const TCurveTable enhance = PreviewCurve(defaults.EnhancePoints);
  EXPECT_EQ(PreviewBarHeight(TCurveKind::Enhance, 0, enhance), 0);
  EXPECT_EQ(PreviewBarHeight(TCurveKind::Enhance, 10, enhance), 10);
  EXPECT_EQ(PreviewBarHeight(TCurveKind::Enhance, 200, enhance), 78);
  // The alpha bars are the curve itself.
  const TCurveTable alpha = PreviewCurve(defaults.AlphaPoints);
  for (int j : {0, 15, 50, 255}) EXPECT_EQ(PreviewBarHeight(TCurveKind::Alpha, j, alpha), alpha[j]);
  EXPECT_EQ(alpha[50], 50);
  // The preview never reorders the points it is given.
  const TCurvePoints unsorted = {{{200, 10}, {0, 0}, {100, 300}, {50, 5}, {255, 9}}};
  TCurvePoints copy = unsorted;
  PreviewCurve(copy);
  EXPECT_EQ(copy, unsorted);
}

TEST(PointEditing, PressHoverDragAndResort) {
  TPointEditorState s;
  TCurvePoints global{};
  // Point 2 (64, 30) sits at (64, 226) on the picture.
  MoveTo(s, 66, 229);
  EXPECT_EQ(s.HoverPoint, 2);
  MoveTo(s, 66, 240);  // 2 + 14: not closer than 10
  EXPECT_EQ(s.HoverPoint, -1);
  PressAt(s, 70, 236);  // distance 16 < 20
  EXPECT_EQ(s.DragPoint, 2);

  // Dragged right of point 3 (128, 60): the redraw sorts it into slot 3,
  // and number 2 now names the slot that held point 3.
  MoveTo(s, 150, 100);
  EXPECT_EQ(s.HoverPoint, -1);
  EXPECT_EQ(s.WorkPoints[1], (TCurvePoint{150, 156}));
  SettlePoints(s, global);
  EXPECT_EQ(global[1], (TCurvePoint{150, 156}));  // copied before the sort
  EXPECT_EQ(global[2], (TCurvePoint{128, 60}));
  EXPECT_EQ(s.WorkPoints,
            (TCurvePoints{{{0, 30}, {128, 60}, {150, 156}, {192, 30}, {255, 30}}}));
  MoveTo(s, 140, 200);
  SettlePoints(s, global);
  EXPECT_EQ(s.WorkPoints, (TCurvePoints{{{0, 30}, {140, 56}, {150, 156}, {192, 30}, {255, 30}}}));

  // Outside the picture: kept as dragged until the next redraw clamps it.
  MoveTo(s, 300, -20);
  EXPECT_EQ(s.WorkPoints[1], (TCurvePoint{300, 276}));
  SettlePoints(s, global);
  EXPECT_EQ(s.WorkPoints[4], (TCurvePoint{255, 255}));
  for (std::size_t i = 0; i + 1 < s.WorkPoints.size(); ++i)
    EXPECT_LE(s.WorkPoints[i].x, s.WorkPoints[i + 1].x);

  Release(s);
  EXPECT_EQ(s.DragPoint, -1);
  // A press far from every point drags nothing; moving then only hovers.
  PressAt(s, 128, 0);
  EXPECT_EQ(s.DragPoint, -1);
  const TCurvePoints before = s.WorkPoints;
  MoveTo(s, 10, 10);
  EXPECT_EQ(s.WorkPoints, before);
}

TEST(PointEditing, LastCloseEnoughPointWins) {
  const TCurvePoints crowded = {{{10, 10}, {12, 10}, {14, 10}, {100, 10}, {200, 10}}};
  EXPECT_EQ(PointNear(crowded, 11, 246, 20), 3);
  EXPECT_EQ(PointNear(crowded, 11, 246, 2), 2);
  EXPECT_EQ(PointNear(crowded, 50, 50, 20), -1);
}

}  // namespace
}  // namespace zb
