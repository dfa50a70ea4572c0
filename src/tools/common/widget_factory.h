// Placing the controls of the tool windows at fixed positions.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace zb {

// Creates widgets at fixed positions: the template builds and names a widget of the requested
// type, and the two wrappers add a Latin-1 caption and a fixed height, 25 for buttons and 17 for
// labels. The parent owns the result, so callers keep plain pointers and do not delete them.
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

}  // namespace zb
