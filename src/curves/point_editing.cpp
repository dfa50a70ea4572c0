// SPDX-License-Identifier: GPL-3.0-or-later
#include "curves/point_editing.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zb {

// Edits a curve's control points from mouse positions and derives the preview from them. A press
// stores a 1-based point number, moves write raw coordinates into that slot, and SettlePoints
// later sorts and clamps, so in between the work points may be out of order or range. Mouse y
// grows downward and curve y upward, hence the flips by kCurvePictureSide.
void SortAndClampPoints(TCurvePoints& points) {
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i; j < points.size(); ++j)
      if (points[j].x < points[i].x) std::swap(points[i], points[j]);
  // Clamping follows sorting, so points beyond the same edge keep their order: x values 300 and
  // 280 become 280 and 300, then both 255.
  for (TCurvePoint& p : points) {
    p.x = std::clamp(p.x, 0, 255);
    p.y = std::clamp(p.y, 0, 255);
  }
}

void SettlePoints(TPointEditorState& state, TCurvePoints& globalSet) {
  globalSet = state.WorkPoints;
  SortAndClampPoints(state.WorkPoints);
}

int PointDistance(const TCurvePoint& p, int mouseX, int mouseY) {
  return std::abs(p.x - mouseX) + std::abs((kCurvePictureSide - p.y) - mouseY);
}

int PointNear(const TCurvePoints& points, int mouseX, int mouseY, int limit) {
  int found = -1;
  // There is no early exit, so with points at distances 3 and 8 the later one wins, even if it is
  // farther away.
  for (std::size_t n = 0; n < points.size(); ++n)
    if (PointDistance(points[n], mouseX, mouseY) < limit) found = int(n) + 1;
  return found;
}

void PressAt(TPointEditorState& s, int mouseX, int mouseY) {
  s.DragPoint = PointNear(s.WorkPoints, mouseX, mouseY, 20);
}

void MoveTo(TPointEditorState& s, int mouseX, int mouseY) {
  s.HoverPoint = -1;
  // A drag stores unclamped values: the mouse at (300, 300) gives (300, -44), which settling turns
  // into (255, 0).
  if (s.DragPoint < 1)
    s.HoverPoint = PointNear(s.WorkPoints, mouseX, mouseY, 10);
  else
    s.WorkPoints[std::size_t(s.DragPoint - 1)] = TCurvePoint{mouseX, kCurvePictureSide - mouseY};
}

void Release(TPointEditorState& s) { s.DragPoint = -1; }

TCurveTable PreviewCurve(const TCurvePoints& points) {
  TCurvePoints copy = points;
  TCurveTable table{};
  BuildCurveTable(copy, table);
  return table;
}

int PreviewBarHeight(TCurveKind mode, int j, const TCurveTable& curve) {
  const int v = curve[std::size_t(j)];
  // Integer division rounds down: j = 100 with v = 128 gives 12800 / 255 = 50.
  return mode == TCurveKind::Enhance ? j * v / 255 : v;
}

std::filesystem::path CurveFolder(const std::filesystem::path& programDir) {
  return programDir / "config" / "enhance";
}

std::filesystem::path DefaultCurveFile(const std::filesystem::path& programDir, TCurveKind mode) {
  return CurveFolder(programDir) / (mode == TCurveKind::Enhance ? "default.ehc" : "default.amc");
}

const char* CurveExtension(TCurveKind mode) { return mode == TCurveKind::Enhance ? "ehc" : "amc"; }

const char* CurveFilterName(TCurveKind mode) {
  return mode == TCurveKind::Enhance ? "Color Enhance Config" : "*MainImage Alpha Config.amc";
}

const char* PointEditorTitle(TCurveKind mode) {
  return mode == TCurveKind::Enhance ? "Color Enhance Points Setup" : "Alpha Mainimg Points Setup";
}

}  // namespace zb
