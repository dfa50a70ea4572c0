// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/windows/mosaic_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace zb {

// Drawing goes into back_ and reaches the screen only when Flip copies it to front_, the image
// paintEvent shows, so a repaint halfway through shows the last finished frame. Fill comes first
// in each frame, since it alone fits back_ to the widget's size. Input and resizes are passed to
// callbacks, which may be unset.
TMosaicView::TMosaicView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);  // the keys that scroll the view
  back_ = QImage(1, 1, QImage::Format_RGB32);
  back_.fill(Qt::white);
  front_ = back_;
}

void TMosaicView::Fill(const QColor& color) {
  if (back_.size() != size()) back_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  back_.fill(color);
}

void TMosaicView::DrawImage(int x, int y, const QImage& image) {
  QPainter p(&back_);
  p.drawImage(x, y, image);
}

void TMosaicView::DrawOutline(const TRect& rect, const QColor& color, TOutlinePen pen) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  QPainter p(&back_);
  p.setPen(QPen(color, 1, pen == TOutlinePen::Dotted ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  // drawRect with this pen covers one pixel more than the width given: Left 10 and Width 5 paint
  // columns 10 to 14.
  p.drawRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1);
}

void TMosaicView::Flip() {
  front_ = back_.copy();
  update();
}

void TMosaicView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Qt does not clear an opaque widget, and front_ is smaller than the widget after it grows.
  p.fillRect(rect(), Qt::white);
  p.drawImage(0, 0, front_);
}

void TMosaicView::resizeEvent(QResizeEvent*) {
  if (OnResized) OnResized();
}

void TMosaicView::mousePressEvent(QMouseEvent* e) {
  if (OnMouseDown) OnMouseDown(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
}

void TMosaicView::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) OnMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
}

void TMosaicView::mouseReleaseEvent(QMouseEvent* e) {
  if (OnMouseUp) OnMouseUp(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
}

void TMosaicView::wheelEvent(QWheelEvent* e) {
  if (!OnWheel) {
    // Ignored, the event goes on to the parent widget.
    e->ignore();
    return;
  }
  const QPoint at = e->position().toPoint();
  OnWheel(e->angleDelta(), e->modifiers(), at.x(), at.y());
  e->accept();
}

}  // namespace zb
