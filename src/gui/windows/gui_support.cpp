// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/gui_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstring>

namespace zb {

// Turns part of a bitmap into a screen picture by copying it row by row, and places or raises
// windows for the rest of the program; nothing is kept between calls.
QImage ToScreenImage(const TBitmap32& bitmap, const TRect& rect) {
  const int w = std::max(0, rect.Width()), h = std::max(0, rect.Height());
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const TColor32* src = bitmap.ScanLine(rect.Top + y) + rect.Left;
    auto* dst = reinterpret_cast<TColor32*>(image.scanLine(y));
    // Overwrites the alpha byte instead of blending with it: 0x00102030 becomes 0xff102030.
    for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
  }
  return image;
}

QImage ToScreenImage(const TBitmap32& bitmap) { return ToScreenImage(bitmap, bitmap.BoundsRect()); }

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // Uses the window's size at the moment of the call, so size it first.
  window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

void ShowAndRaise(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace zb
