// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing surface of the mosaic view (`dd1`): a child window with a back
// buffer of its own size. The main window fills the buffer, draws the view
// buffer and the cell outlines into it and flips it to the screen; mouse
// presses, moves and releases are handed back in surface pixels.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "imaging/bitmap32.h"
#include "viewer/view_state.h"

namespace zb {

class TMosaicView : public QWidget {
  Q_OBJECT

 public:
  explicit TMosaicView(QWidget* parent = nullptr);

  // Operations on the back buffer; nothing reaches the screen before Flip.
  void Fill(const QColor& color);
  void DrawImage(int x, int y, const QImage& image);
  // A rectangle outline (right and bottom exclusive) in a one-pixel pen.
  void DrawOutline(const TRect& rect, const QColor& color, TOutlinePen pen);
  void Flip();

  // What the screen shows after the last Flip.
  const QImage& FrontBuffer() const { return front_; }

  // Mouse events: button and position in surface pixels.
  std::function<void(Qt::MouseButton, int, int)> OnMouseDown;
  std::function<void(int, int)> OnMouseMove;
  std::function<void(Qt::MouseButton, int, int)> OnMouseUp;
  // The wheel: its turn (in eighths of a degree), the keys held and the
  // mouse position.
  std::function<void(QPoint, Qt::KeyboardModifiers, int, int)> OnWheel;
  std::function<void()> OnResized;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  QImage back_;
  QImage front_;
};

}  // namespace zb
