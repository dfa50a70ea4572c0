// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces zorbel's windows share: path and picture conversions, and
// placing named controls.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <filesystem>

#include "gui/windows/path_text.h"
#include "imaging/bitmap32.h"

namespace zb {

// `rect` of a 32-bit bitmap as an opaque screen picture (0xffRRGGBB);
// the rectangle must lie inside the bitmap.
QImage ToScreenImage(const TBitmap32& bitmap, const TRect& rect);
QImage ToScreenImage(const TBitmap32& bitmap);

// A control of type W named `name` at a fixed place of `parent`.
template <typename W>
W* MakeNamed(QWidget* parent, const char* name) {
  auto* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}
template <typename W>
W* MakeNamed(QWidget* parent, const char* name, int x, int y, int w, int h) {
  W* widget = MakeNamed<W>(parent, name);
  widget->setGeometry(x, y, w, h);
  return widget;
}

// Centres a top-level window on the screen it will appear on.
void CentreOnScreen(QWidget& window);

// Shows a window modeless and brings it to the front.
void ShowAndRaise(QWidget& window);

}  // namespace zb
