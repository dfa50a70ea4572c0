// SPDX-License-Identifier: GPL-3.0-or-later
// Placing the controls of the tool windows at fixed positions.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace zb {

// A fixed-size main window with system menu and minimize button.
inline constexpr Qt::WindowFlags kToolWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

template <typename W>
W* MakeControl(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, w, h);
  return widget;
}

inline QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int x,
                               int y, int w) {
  auto* button = MakeControl<QPushButton>(parent, name, x, y, w, 25);
  button->setText(QString::fromLatin1(caption));
  return button;
}

inline QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int x, int y,
                         int w) {
  auto* label = MakeControl<QLabel>(parent, name, x, y, w, 17);
  label->setText(QString::fromLatin1(caption));
  return label;
}

// The preview `cellpicov` (321 x 201) at height y, and at blankY below it
// the two image areas that stay blank.
struct TPreviewArea {
  QLabel* Preview;
  QLabel* Blank1;
  QLabel* Blank2;
};
inline TPreviewArea MakePreviewArea(QWidget* parent, int y, int blankY) {
  TPreviewArea area{MakeControl<QLabel>(parent, "cellpicov", 7, y, 321, 201),
                    MakeControl<QLabel>(parent, "BlankImage1", 7, blankY, 129, 65),
                    MakeControl<QLabel>(parent, "BlankImage2", 140, blankY, 65, 65)};
  area.Preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return area;
}

}  // namespace zb
