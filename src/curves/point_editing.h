// SPDX-License-Identifier: GPL-3.0-or-later
// What the point editor does with the five control points of a curve: the
// order and range a redraw brings them into, which point lies under the
// mouse, dragging, and the preview bars of the resulting curve. The window
// (curves/point_editor) draws from this state and feeds it mouse events.
#pragma once

#include <array>
#include <filesystem>

#include "model/project.h"

namespace zb {

enum class TCurveKind { Enhance = 1, Alpha = 2 };

// The points the editor starts with before its first opening.
inline constexpr TCurvePoints kStartWorkPoints = {{{0, 30}, {64, 30}, {128, 60}, {192, 30}, {255, 30}}};

// Side of the pictures' drawing area: a point (x, y) sits at (x, 256 - y).
constexpr int kCurvePictureSide = 256;

struct TPointEditorState {
  TCurveKind Mode = TCurveKind::Enhance;
  TCurvePoints WorkPoints = kStartWorkPoints;
  int HoverPoint = -1;  // 1..5, -1 none
  int DragPoint = -1;   // 1..5, -1 none
};

// The redraw's settling of the points: sorted by x with an exchange sort
// (the same as the curve table's), then every x and y clamped to 0..255.
void SortAndClampPoints(TCurvePoints& points);

// Copies the work points, as they are, into the program-wide set of the
// mode (`globalSet`), then sorts and clamps the work points: what every
// redraw of the points picture does before drawing.
void SettlePoints(TPointEditorState& state, TCurvePoints& globalSet);

// |x - X| + |(256 - y) - Y| for the point (x, y) and the mouse at (X, Y).
int PointDistance(const TCurvePoint& point, int mouseX, int mouseY);
// Number 1..5 of the last point closer than `limit` to the mouse; -1 none.
int PointNear(const TCurvePoints& points, int mouseX, int mouseY, int limit);

// Mouse handling over either picture. Press picks the point to drag (closer
// than 20), a move drags it to (X, 256 - Y) unclamped or, without a drag,
// marks the point under the mouse (closer than 10), release ends the drag.
// The dragged point is kept by its number: when a re-sort moves it past a
// neighbour, the number names the neighbour's slot, which then follows the
// mouse.
void PressAt(TPointEditorState& state, int mouseX, int mouseY);
void MoveTo(TPointEditorState& state, int mouseX, int mouseY);
void Release(TPointEditorState& state);

// The curve of the points, built as the project builds its curves (points
// clamped and sorted in a copy; segments whose ends share an x skipped).
TCurveTable PreviewCurve(const TCurvePoints& points);
// Height of the preview bar j: j x curve[j] div 255 for the enhance curve
// (the correction a difference j receives), curve[j] for the alpha curve.
int PreviewBarHeight(TCurveKind mode, int j, const TCurveTable& curve);

// The curve files of a mode: the default file in `programDir`/config/enhance
// (default.ehc, default.amc), and the save and open dialog's extension and
// filter ("Color Enhance Config|*.ehc", "*MainImage Alpha Config.amc|*.amc").
std::filesystem::path CurveFolder(const std::filesystem::path& programDir);
std::filesystem::path DefaultCurveFile(const std::filesystem::path& programDir, TCurveKind mode);
const char* CurveExtension(TCurveKind mode);
const char* CurveFilterName(TCurveKind mode);
// The title of the editor: "Color Enhance Points Setup", "Alpha Mainimg Points Setup".
const char* PointEditorTitle(TCurveKind mode);

}  // namespace zb
