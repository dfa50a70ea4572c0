// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures and paths between the core and the mode windows, and the small
// builders their tabs are made of.
#pragma once

#include <QPixmap>
#include <QString>
#include <filesystem>

#include "imaging/bitmap32.h"

class QLabel;
class QVBoxLayout;
class QWidget;

namespace zb {

// A copy of a 32-bit bitmap as a pixmap (alpha ignored).
QPixmap PixmapOf(const TBitmap32& bitmap);

// Texts of the windows are QStrings, files std::filesystem paths.
std::filesystem::path PathOf(const QString& text);
QString TextOf(const std::filesystem::path& path);
QString TextOf(const std::string& text);

// The filter of the picture dialogs ("Load Main Image", "Add Files").
QString PictureFilter();

// `widget` with its object name set.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* Label(const QString& text, QWidget* parent = nullptr);
// A picture of a fixed size, centred.
QLabel* Picture(const char* name, int w, int h);
// A green, wrapped hint text.
QLabel* GreenHint(const QString& text);
// A framed swatch of `color` (0x00BBGGRR).
QPixmap Swatch(TColor color, QSize size);
// A picture file fitted into a square of `side` pixels; nothing when the
// file is missing or damaged.
QPixmap FittedFile(const std::filesystem::path& file, int side);
// A tab's column of controls.
QVBoxLayout* Column(QWidget* owner, int margin = 4);

}  // namespace zb
