// SPDX-License-Identifier: GPL-3.0-or-later
#include "curves/windows/point_editor.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <exception>

#include "gui/windows/gui_support.h"
#include "gui/windows/zorbel_shared.h"
#include "gui/windows/zorbel_dialogs.h"
#include "model/curve_file.h"

namespace zb {

namespace {

// Shows a curve of five control points beside its preview bars and lets the user drag, load, save
// and apply the points. Mouse events from both pictures reach the same three handlers, which
// change state_ and then redraw both pictures. The mode in state_ chooses the program-wide set
// that GlobalSet returns, so it has to be set before that set is read or written. RedrawPoints
// passes the working state and that set to SettlePoints before it draws, so it runs ahead of
// RedrawPreview, which reads the working points.
constexpr int kPointsWidth = 273;

QString CurveFilter(TCurveKind mode) {
  return QString::fromLatin1(CurveFilterName(mode)) + " (*." + CurveExtension(mode) + ")";
}

// The ramp follows the curve's axes: black to white from left to right, or black at the bottom to
// white at the top, where high values are drawn.
QPixmap ScalePicture(int w, int h, bool horizontal) {
  QPixmap pixmap(w, h);
  QPainter painter(&pixmap);
  QLinearGradient ramp(0, 0, horizontal ? w : 0, horizontal ? 0 : h);
  ramp.setColorAt(0, horizontal ? Qt::black : Qt::white);
  ramp.setColorAt(1, horizontal ? Qt::white : Qt::black);
  painter.fillRect(pixmap.rect(), ramp);
  painter.setPen(QColor(255, 80, 0));
  // The ticks line up with the labelled grid lines: value 250 is marked at x = 250 on the
  // horizontal scale and at y = 256 - 250 = 6 on the vertical one.
  for (int k = 0; k <= 5; ++k) {
    const int at = k * 50;
    if (horizontal)
      painter.drawLine(at, h - 5, at, h - 1);
    else
      painter.drawLine(w - 5, 256 - at, w - 1, 256 - at);
  }
  return pixmap;
}

}  // namespace

// Qt gives fractional positions, cut here to whole pixels. While a button is held the picture
// keeps the mouse, so coordinates can be negative or lie beyond its size.
void TCurvePicture::mousePressEvent(QMouseEvent* e) {
  emit Pressed(int(e->position().x()), int(e->position().y()));
}
void TCurvePicture::mouseMoveEvent(QMouseEvent* e) {
  emit Moved(int(e->position().x()), int(e->position().y()));
}
void TCurvePicture::mouseReleaseEvent(QMouseEvent* e) {
  emit Released(int(e->position().x()), int(e->position().y()));
}

Tfpedit::Tfpedit(TZorbelShared& app, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      app_(app) {
  setObjectName(QStringLiteral("fpedit"));
  setWindowTitle(QStringLiteral("Point Editor"));
  setFixedSize(567, 430);
  CentreOnScreen(*this);  // as every other window

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 8, 400, 24);
  QFont title = Label1->font();
  title.setPointSize(title.pointSize() + 3);
  title.setBold(true);
  Label1->setFont(title);

  img1 = new TCurvePicture(this);
  img1->setObjectName(QStringLiteral("img1"));
  img1->setGeometry(16, 48, kPointsWidth, 256);
  img2 = new TCurvePicture(this);
  img2->setObjectName(QStringLiteral("img2"));
  img2->setGeometry(296, 48, 256, 256);
  for (TCurvePicture* picture : {img1, img2}) {
    // Without tracking, Qt reports moves only while a button is down, and a point could not be
    // highlighted by hovering. The top-left alignment makes mouse coordinates equal pixmap
    // coordinates.
    picture->setMouseTracking(true);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(picture, &TCurvePicture::Pressed, this, &Tfpedit::MousePress);
    connect(picture, &TCurvePicture::Moved, this, &Tfpedit::MouseMove);
    connect(picture, &TCurvePicture::Released, this, &Tfpedit::MouseRelease);
  }

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(16, 304, 256, 16);
  Image1->setPixmap(ScalePicture(256, 16, true));
  Image2 = new QLabel(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(0, 48, 16, 256);
  Image2->setPixmap(ScalePicture(16, 256, false));

  auto button = [this](const char* name, const char* caption, int x) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, 336, 75, 25);
    return b;
  };
  btdefault = button("btdefault", "Default", 200);
  Button4 = button("Button4", "Save", 288);
  Button5 = button("Button5", "Load", 376);
  btapply = button("btapply", "Apply", 464);
  connect(btdefault, &QPushButton::clicked, this, &Tfpedit::btdefaultClick);
  connect(Button4, &QPushButton::clicked, this, &Tfpedit::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &Tfpedit::Button5Click);
  connect(btapply, &QPushButton::clicked, this, &Tfpedit::btapplyClick);
}

// Returns a reference, so assigning to the result changes the program-wide set itself. A mode
// other than Enhance selects the alpha set.
TCurvePoints& Tfpedit::GlobalSet() {
  return state_.Mode == TCurveKind::Enhance ? app_.EnhancePoints : app_.AlphaPoints;
}

void Tfpedit::OpenPointEditor(TCurveKind mode, TzbProject07* target) {
  state_.Mode = mode;
  // This is a copy, and the mode must already be set, or the points of the curve shown before
  // would be taken.
  state_.WorkPoints = GlobalSet();
  // The open window may still hold indices from the other curve, so both are cleared.
  state_.HoverPoint = -1;
  state_.DragPoint = -1;
  // The project is not owned here. It must stay alive until Apply, and may be null, in which case
  // Apply only closes the window.
  target_ = target;
  // Also when the editor is open already on the other curve.
  Label1->setText(QString::fromLatin1(PointEditorTitle(state_.Mode)));
  RedrawPoints();
  RedrawPreview();
  show();
  raise();
  activateWindow();
}

void Tfpedit::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Label1->setText(QString::fromLatin1(PointEditorTitle(state_.Mode)));
  // Drawn at once, so the pictures never show a blank or the other curve.
  RedrawPoints();
  RedrawPreview();
}

void Tfpedit::RedrawPoints() {
  SettlePoints(state_, GlobalSet());
  const TCurvePoints& points = state_.WorkPoints;

  // The pixmap is wider than the 256 curve values, leaving room for the number beside a point at
  // the right edge: at x = 255 its text starts at x = 260.
  QPixmap pixmap(kPointsWidth, 256);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  QFont small = p.font();
  small.setPixelSize(9);
  p.setFont(small);
  p.setPen(QColor(192, 192, 192));
  for (int x = 10; x <= 250; x += 10) p.drawLine(x, 0, x, 255);
  for (int k = 1; k <= 25; ++k) p.drawLine(0, 256 - 10 * k, 255, 256 - 10 * k);
  p.setPen(Qt::gray);
  for (int k = 0; k <= 5; ++k) p.drawText(50 * k + 1, 242 + 10, QString::number(50 * k));
  // The y given to drawText is the baseline, so adding 10 puts the digits under their line: 150
  // has its line at y = 106 and its baseline at 116. The loop starts at 1 because the row above
  // has already drawn the 0.
  for (int k = 1; k <= 5; ++k) p.drawText(1, 256 - 50 * k + 10, QString::number(50 * k));

  p.setPen(Qt::black);
  QPolygon curve;
  // The curve runs flat from the left border to the first point and from the last point to the
  // right border. A first point at (20, 30) gives a level line at y = 225 from x = 0 to x = 20.
  curve << QPoint(0, 255 - points[0].y);
  for (const TCurvePoint& pt : points) curve << QPoint(pt.x, 255 - pt.y);
  curve << QPoint(255, 255 - points[4].y);
  p.drawPolyline(curve);

  p.setPen(Qt::blue);
  for (std::size_t n = 0; n < points.size(); ++n) {
    const QPoint at(points[n].x, 256 - points[n].y);
    p.drawEllipse(at, 4, 4);
    // The number hangs below and right of its point, so a point at the top
    // edge still shows it.
    p.drawText(QRect(at + QPoint(5, 1), QSize(16, 12)), Qt::AlignLeft | Qt::AlignTop,
               QString::number(n + 1));
  }
  // HoverPoint counts from 1, like the numbers drawn, so 1 means points[0], and values below 1
  // mark nothing.
  if (state_.HoverPoint >= 1) {
    const TCurvePoint& h = points[std::size_t(state_.HoverPoint - 1)];
    p.setPen(Qt::red);
    p.drawRect(h.x - 2, 256 - h.y - 2, 4, 4);
  }
  // Painting has to end before the label copies the pixmap, since Qt does not expect a pixmap to
  // be copied while a painter is active on it.
  p.end();
  img1->setPixmap(pixmap);
}

void Tfpedit::RedrawPreview() {
  const TCurveTable curve = PreviewCurve(state_.WorkPoints);
  QPixmap pixmap(256, 256);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setPen(Qt::gray);
  for (int j = 0; j <= 255; ++j) {
    const int h = PreviewBarHeight(state_.Mode, j, curve);
    // Bars grow up from the bottom row, so a height of 200 runs from y = 255 to y = 55. Height 0
    // is skipped because a line with equal ends would still colour one pixel.
    if (h > 0) p.drawLine(j, 255, j, 255 - h);
  }
  p.end();
  img2->setPixmap(pixmap);
}

void Tfpedit::MousePress(int x, int y) {
  PressAt(state_, x, y);
  RedrawPoints();
  RedrawPreview();
}

void Tfpedit::MouseMove(int x, int y) {
  MoveTo(state_, x, y);
  RedrawPoints();
  RedrawPreview();
}

// The release position is ignored, so only presses and moves bring new coordinates into state_.
void Tfpedit::MouseRelease(int, int) {
  Release(state_);
  RedrawPoints();
  RedrawPreview();
}

void Tfpedit::btdefaultClick() {
  // Reading into a copy keeps the working points and the program-wide set as they were when the
  // default file cannot be read.
  TCurvePoints points = state_.WorkPoints;
  if (ReadCurveFile(DefaultCurveFile(app_.ProgramDir, state_.Mode), points)) {
    state_.WorkPoints = points;
    GlobalSet() = points;
  }
  RedrawPoints();
  RedrawPreview();
}

void Tfpedit::Button4Click() {
  const QString folder = QString::fromStdString(CurveFolder(app_.ProgramDir).string());
  QString file = app_.Dialogs->SaveFile(this, QStringLiteral("Save"), folder, CurveFilter(state_.Mode));
  if (file.isEmpty()) return;
  // The extension is added only to a name that has none, so a suffix the user typed is kept, even
  // a different one.
  if (QFileInfo(file).suffix().isEmpty()) file += "." + QString::fromLatin1(CurveExtension(state_.Mode));
  // Qt does not support exceptions leaving a slot, so a failed write has to be caught here and
  // shown.
  try {
    WriteCurveFile(file.toStdString(), state_.WorkPoints);
  } catch (const std::exception& e) {
    app_.Dialogs->ShowMessage(this, QString::fromStdString(e.what()), QStringLiteral("Error"));
  }
}

void Tfpedit::Button5Click() {
  const QString folder = QString::fromStdString(CurveFolder(app_.ProgramDir).string());
  const QString file =
      app_.Dialogs->OpenFile(this, QStringLiteral("Load"), folder, CurveFilter(state_.Mode));
  if (file.isEmpty()) return;
  if (!ReadCurveFile(file.toStdString(), state_.WorkPoints)) {
    app_.Dialogs->ShowMessage(this, "Cannot open file " + file, QStringLiteral("Error"));
    return;
  }
  // Shown and taken into the program-wide set at once, so "Apply" right
  // after "Load" applies the loaded points.
  RedrawPoints();
  RedrawPreview();
}

void Tfpedit::btapplyClick() {
  // Apply copies the program-wide set, not WorkPoints, into the project, and only for the current
  // mode. The project's other curve is left alone.
  if (target_) {
    if (state_.Mode == TCurveKind::Enhance)
      target_->EnhancePoints = GlobalSet();
    else
      target_->AlphaPoints = GlobalSet();
  }
  close();
}

}  // namespace zb
