// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/view_zoom.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zb {
namespace {

constexpr std::array<double, 23> kSteps = {
    1.0 / 64, 1.0 / 48, 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6,
    1.0 / 4,  1.0 / 3,  1.0 / 2,  2.0 / 3,  1.0,      1.5,      2.0,     3.0,
    4.0,      6.0,      8.0,      12.0,     16.0,     24.0,     32.0};

// Zooms this close count as the same step.
constexpr double kSame = 1e-9;

}  // namespace

std::int32_t MosaicAt(std::int64_t content, double zoom) {
  return std::int32_t(std::floor((double(content) + 0.5) / zoom));
}

std::int64_t ContentAt(std::int32_t mosaic, double zoom) {
  // An estimate, then moved until it is exactly the first content pixel
  // whose mosaic pixel is not before `mosaic`, so the two mappings never
  // disagree by a rounding.
  auto c = std::int64_t(std::ceil(double(mosaic) * zoom - 0.5));
  while (MosaicAt(c - 1, zoom) >= mosaic) --c;
  while (MosaicAt(c, zoom) < mosaic) ++c;
  return c;
}

double FitZoom(int panelWidth, int panelHeight, int canvasWidth, int canvasHeight) {
  if (canvasWidth <= 0 || canvasHeight <= 0 || panelWidth <= 0 || panelHeight <= 0) return 1.0;
  double z = std::min(double(panelWidth) / canvasWidth, double(panelHeight) / canvasHeight);
  z = std::min(z, kMaxZoom);
  // The content must not pass the panel by a rounding.
  while (ContentAt(canvasWidth, z) > panelWidth || ContentAt(canvasHeight, z) > panelHeight)
    z = std::nextafter(z, 0.0);
  return z;
}

double ZoomIn(double zoom) {
  for (double s : kSteps)
    if (s > zoom * (1 + kSame)) return s;
  return std::max(zoom, kMaxZoom);
}

double ZoomOut(double zoom, double lowest) {
  if (zoom <= lowest) return zoom;
  double next = lowest;
  for (double s : kSteps)
    if (s < zoom * (1 - kSame)) next = s;
  return std::max(next, lowest);
}

double LowestZoom(double fit) {
  const double at = std::min(fit, 1.0) * (1 + kSame);
  double lowest = kSteps.front();
  for (double s : kSteps)
    if (s <= at) lowest = s;
  return std::min(lowest, fit);
}

TScrollSteps ScrollSteps(int panel) {
  return TScrollSteps{std::max(1, panel / 10), std::max(1, panel * 9 / 10)};
}

}  // namespace zb
