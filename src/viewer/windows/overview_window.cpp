// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/windows/overview_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/windows/gui_support.h"
#include "gui/windows/zorbel_dialogs.h"
#include "imaging/resample.h"
#include "viewer/view_pyramid.h"
#include "viewer/view_state.h"

namespace zb {

// Shows the whole mosaic canvas scaled into Image1, with a frame around the part the main view
// shows. Showing, resizing, the check box and a new colour lead to UpdateOverview, which works out
// the geometry, rebuilds or reuses the scaled canvas and draws the frame on a copy. It also stores
// geometry_, which Image1MouseAt needs to turn a mouse point into a canvas point for OnNavigate.
Tfoverview::Tfoverview(TZorbelShared& app, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), app_(app) {
  setObjectName(QStringLiteral("foverview"));
  setWindowTitle(QStringLiteral("OverView"));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  Panel1 = MakeNamed<QWidget>(this, "Panel1");
  Panel1->setFixedHeight(41);
  // In a row, so the window is never so narrow that a caption is cut.
  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(15);
  cbindicator = MakeNamed<QCheckBox>(Panel1, "cbindicator");
  cbindicator->setText(QStringLiteral("Indicator"));
  cbindicator->setChecked(true);
  Button1 = MakeNamed<QPushButton>(Panel1, "Button1");
  Button1->setText(QStringLiteral("change indicator color"));
  row->addWidget(cbindicator);
  row->addWidget(Button1);
  row->addStretch(1);
  Image1 = MakeNamed<QLabel>(this, "Image1");
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // With the Ignored policy the layout takes no size from the pixmap; otherwise the window could
  // not be made smaller than the picture it shows.
  Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  column->addWidget(Panel1);
  column->addWidget(Image1, 1);

  // Mouse events go to the label, not to this window, so eventFilter picks them up there.
  Image1->installEventFilter(this);
  Image1->setCursor(Qt::CrossCursor);

  connect(cbindicator, &QCheckBox::clicked, this, &Tfoverview::cbindicatorClick);
  connect(Button1, &QPushButton::clicked, this, &Tfoverview::Button1Click);
  resize(315, 323);
  CentreOnScreen(*this);
}

void Tfoverview::UpdateOverview(bool canvasChanged) {
  const TBitmap32& canvas = app_.Engine.MosaicCanvas;
  const TRect visible = app_.VisibleMosaicRect();
  const TOverviewGeometry g = OverviewGeometry(TSize{canvas.Width(), canvas.Height()}, visible,
                                               Image1->width(), Image1->height());
  geometry_ = g;
  if (g.HasPicture) {
    const QSize canvasSize(canvas.Width(), canvas.Height());
    // A moved view alone passes false and gets past this test if both sizes match, so it costs a
    // copy and a new frame, not a new scaling.
    if (canvasChanged || scaled_.isNull() || scaledCanvas_ != canvasSize || scaledArea_ != Image1->size()) {
      // From the reduced copy of the view, so a large mosaic costs little.
      for (const TRect& area : app_.CellTools.TakeChangedAreas()) app_.ViewPyramid.Invalidate(area);
      TBitmap32 scaled;
      DrawOverviewPicture(canvas, app_.ViewPyramid, g.Picture, scaled);
      scaled_ = ToScreenImage(scaled);
      scaledCanvas_ = canvasSize;
      scaledArea_ = Image1->size();
    }
    // The frame goes on a copy; drawn into scaled_, old frames would stay behind as the view
    // moves.
    picture_ = scaled_.copy();
    if (cbindicator->isChecked() && g.Frame.Width() > 0 && g.Frame.Height() > 0) {
      QPainter p(&picture_);
      p.setPen(QPen(IndicatorColor, 1));
      p.setBrush(Qt::NoBrush);
      // A one pixel pen covers one pixel more than the given width: a frame 10 wide at 5 is drawn
      // with 9 and fills pixels 5 to 14.
      p.drawRect(g.Frame.Left, g.Frame.Top, g.Frame.Width() - 1, g.Frame.Height() - 1);
    }
  }
  Image1->setPixmap(QPixmap::fromImage(picture_));
}

void Tfoverview::Button1Click() {
  const std::optional<QColor> c = app_.Dialogs->ChooseColor(this, IndicatorColor);
  if (!c) return;
  IndicatorColor = *c;
  UpdateOverview();
}

void Tfoverview::cbindicatorClick() { UpdateOverview(); }

void Tfoverview::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  UpdateOverview();
}

void Tfoverview::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A hidden window is not redrawn; showEvent does that when it appears.
  if (isVisible()) UpdateOverview();
}

void Tfoverview::Image1MouseAt(int x, int y) {
  const TBitmap32& canvas = app_.Engine.MosaicCanvas;
  // Calling an empty OnNavigate would throw std::bad_function_call.
  if (!geometry_.HasPicture || !OnNavigate) return;
  const TCanvasPoint p = OverviewCanvasPoint(geometry_, TSize{canvas.Width(), canvas.Height()}, x, y);
  OnNavigate(p.X, p.Y);
}

bool Tfoverview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Image1 && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
    const auto* m = static_cast<QMouseEvent*>(event);
    // buttons() tells what is held down; button() is NoButton in a move event, so a drag would be
    // missed.
    if (m->buttons() & Qt::LeftButton) {
      const QPoint at = m->position().toPoint();
      Image1MouseAt(at.x(), at.y());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zb
