// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/toolbar_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace zb {

namespace {

// Paints the program's pictures with QPainter into pixmaps, so no image files are read. The small
// shape helpers draw in the fixed coordinates of a 32 x 32 button, and ToolbarPicture combines
// them, later shapes covering earlier ones. The helpers share the caller's painter and may leave
// their pen, brush or font set, so each step sets what it needs before drawing. The emblem and the
// scene instead compute a colour for each cell of a grid.
const QColor kInk(40, 52, 70);
const QColor kBlue(46, 111, 186);
const QColor kGreen(63, 156, 90);
const QColor kYellow(232, 179, 58);
const QColor kOrange(217, 130, 43);
const QColor kRed(196, 69, 54);
const QColor kPaper(250, 250, 246);

// A 4 x 4 grid of small coloured cells at (x, y), cell pitch `pitch`.
void Cells(QPainter& p, int x, int y, int pitch) {
  static const QColor kColors[4] = {kBlue, kGreen, kYellow, kRed};
  // The pitch includes a one-pixel gap, so pitch 7 gives 6-pixel cells and a grid 27 pixels wide.
  // fillRect leaves the painter's pen and brush as they were.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) p.fillRect(x + c * pitch, y + r * pitch, pitch - 1, pitch - 1, kColors[(r + c) % 4]);
}

// Cuts 7 units off the top right corner, so `r` must be larger than that both ways. The ink pen
// and paper brush stay set afterwards.
void Page(QPainter& p, const QRectF& r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 7, r.top());
  path.lineTo(r.right(), r.top() + 7);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(kPaper);
  p.drawPath(path);
}

// The darker back and tab go first; the slanted front in the full colour then covers their lower
// part.
void Folder(QPainter& p, const QColor& color) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(color.darker(115));
  p.drawRoundedRect(QRectF(3, 8, 26, 19), 2, 2);
  p.drawRect(QRectF(3, 6, 10, 4));
  p.setBrush(color);
  p.drawPolygon(QPolygonF({QPointF(3, 27), QPointF(7, 13), QPointF(31, 13), QPointF(28, 27)}));
}

// Leaves the label, the lower rectangle, as the last thing drawn; SaveBitmap paints its cells and
// letter over it.
void Disk(QPainter& p) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
  p.setBrush(kPaper);
  p.drawRect(QRectF(9, 4, 14, 9));
  p.fillRect(QRectF(18, 6, 3, 5), kInk);
  p.setBrush(QColor(220, 225, 232));
  p.drawRect(QRectF(8, 17, 16, 11));
}

// Bold text of `pixels` for the painter's next words.
void BoldText(QPainter& p, int pixels) {
  QFont font = p.font();
  // A pixel size rather than a point size keeps the text fitting the picture whatever the screen's
  // resolution.
  font.setPixelSize(pixels);
  font.setBold(true);
  p.setFont(font);
}

// The lens is a translucent white, so what was drawn before still shows through it.
void Magnifier(QPainter& p, QPointF centre, double radius) {
  p.setBrush(QColor(255, 255, 255, 90));
  p.setPen(QPen(kInk, 2.5));
  p.drawEllipse(centre, radius, radius);
  p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
  // 0.72 is just above the cosine of 45 degrees (0.707), so the handle starts at the rim: radius 9
  // gives d = 6.48, about 9.16 from the centre.
  const double d = radius * 0.72;
  p.drawLine(QPointF(centre.x() + d, centre.y() + d), QPointF(centre.x() + d + 8, centre.y() + d + 8));
}

}  // namespace

QIcon ToolbarPicture(TToolbarPicture which) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // There is no default case: a new enumerator without a case here would give a fully transparent
  // icon.
  switch (which) {
    case TToolbarPicture::New:
      Page(p, QRectF(6, 3, 20, 26));
      Cells(p, 9, 12, 4);
      p.setPen(Qt::NoPen);
      p.setBrush(kYellow);
      p.drawEllipse(QPointF(24, 8), 5, 5);
      break;
    case TToolbarPicture::Load:
      Folder(p, kYellow);
      break;
    case TToolbarPicture::Save:
      Disk(p);
      break;
    case TToolbarPicture::SaveBitmap:
      Disk(p);
      p.fillRect(QRectF(9, 18, 14, 9), kPaper);
      Cells(p, 10, 19, 2);
      p.setPen(QPen(kInk, 1));
      p.drawText(QRectF(14, 16, 12, 12), Qt::AlignCenter, QStringLiteral("B"));
      break;
    case TToolbarPicture::Overview:
      p.fillRect(QRectF(2, 4, 26, 20), kPaper);
      Cells(p, 4, 6, 5);
      p.setPen(QPen(kRed, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(8, 9, 12, 9));
      Magnifier(p, QPointF(19, 18), 6);
      break;
    case TToolbarPicture::ShowFiles:
      Folder(p, kGreen.lighter(140));
      // Drawn after the folder, so the page lies in front of it.
      Page(p, QRectF(11, 2, 14, 16));
      break;
    case TToolbarPicture::CellInfo:
      Cells(p, 2, 2, 7);
      p.setPen(Qt::NoPen);
      p.setBrush(kPaper);
      p.drawEllipse(QPointF(21, 21), 9, 9);
      p.setPen(QPen(kBlue, 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(21, 21), 9, 9);
      p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(21, 20), QPointF(21, 26));
      // With a round cap, a single point comes out as a dot as wide as the pen, here 3 pixels.
      p.drawPoint(QPointF(21, 16));
      break;
    case TToolbarPicture::ChangeCell:
      Cells(p, 2, 2, 7);
      p.setPen(QPen(kPaper, 5, Qt::SolidLine, Qt::RoundCap));
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this
      // runs from 30 to 280 degrees. The wide paper stroke comes first and sets the thinner ink
      // stroke off from the cells.
      p.drawArc(QRectF(8, 8, 18, 18), 30 * 16, 250 * 16);
      p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawArc(QRectF(8, 8, 18, 18), 30 * 16, 250 * 16);
      p.setBrush(kInk);
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygonF({QPointF(27, 9), QPointF(27, 18), QPointF(19, 14)}));
      break;
    case TToolbarPicture::PickCell:
      Cells(p, 2, 2, 7);
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(kPaper);
      p.drawPolygon(QPolygonF({QPointF(13, 10), QPointF(13, 29), QPointF(18, 24), QPointF(22, 31),
                               QPointF(25, 29), QPointF(21, 22), QPointF(28, 22)}));
      break;
    case TToolbarPicture::ToolBox:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(kRed);
      p.drawRoundedRect(QRectF(3, 12, 26, 16), 2, 2);
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(11, 7, 10, 6), 2, 2);
      p.fillRect(QRectF(4, 18, 24, 2), kInk);
      p.fillRect(QRectF(14, 16, 4, 6), kYellow);
      break;
    case TToolbarPicture::Help:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(kBlue);
      p.drawEllipse(QPointF(16, 16), 13, 13);
      p.setPen(kPaper);
      BoldText(p, 20);
      p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
      break;
    case TToolbarPicture::ZoomIn:
    case TToolbarPicture::ZoomOut:
      Magnifier(p, QPointF(13, 13), 9);
      p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(8, 13), QPointF(18, 13));
      // Both zoom pictures share the horizontal bar; the vertical one makes the minus a plus.
      if (which == TToolbarPicture::ZoomIn) p.drawLine(QPointF(13, 8), QPointF(13, 18));
      break;
    case TToolbarPicture::ZoomFit:
      Cells(p, 8, 8, 4);
      p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
      for (const QPointF& c : {QPointF(3, 3), QPointF(29, 3), QPointF(3, 29), QPointF(29, 29)}) {
        // The signs turn both strokes inwards: corner (29, 3) gets lines to (23, 3) and (29, 9).
        const double dx = c.x() < 16 ? 6 : -6, dy = c.y() < 16 ? 6 : -6;
        p.drawLine(c, QPointF(c.x() + dx, c.y()));
        p.drawLine(c, QPointF(c.x(), c.y() + dy));
      }
      break;
    case TToolbarPicture::Zoom100:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(kPaper);
      p.drawRect(QRectF(3, 6, 26, 20));
      p.setPen(kBlue);
      BoldText(p, 13);
      p.drawText(QRectF(3, 6, 26, 20), Qt::AlignCenter, QStringLiteral("1:1"));
      break;
  }
  // Finish painting before the pixmap is copied into the icon, as pixmaps share their data when
  // copied.
  p.end();
  return QIcon(pixmap);
}

QPixmap ProductEmblem(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  const int n = 7;
  // Kept fractional so that seven cells fill any size: 100 pixels give a pitch of about 14.29.
  const double pitch = double(size) / n;
  // A "Z" of warm cells on a field of cool ones.
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      // Top row, bottom row and the diagonal from top right to bottom left: in row 2 only column 4
      // belongs to the letter. On the diagonal r + c is always 6, so it is red throughout, while
      // the two bars alternate red and orange.
      const bool z = r == 0 || r == n - 1 || c == n - 1 - r;
      const QColor base = z ? ((r + c) % 2 ? kOrange : kRed) : ((r * 3 + c) % 3 == 0 ? kBlue : (r + c) % 2 ? kGreen : kBlue.lighter(130));
      // One pixel is left free on each side, so size 70 gives 8-pixel squares 2 pixels apart. The
      // size must be above 14 for a cell to have any width.
      p.fillRect(QRectF(c * pitch + 1, r * pitch + 1, pitch - 2, pitch - 2), base);
    }
  p.end();
  return pixmap;
}

QPixmap MosaicScene(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  const int pitch = 8;
  // Sky, sun, hills and sea made of cells, the way a mosaic is.
  for (int y = 0; y < height; y += pitch)
    for (int x = 0; x < width; x += pitch) {
      // Positions are fractions of the picture, so the scene stretches with its size; fy grows
      // downwards.
      const double fx = double(x) / width, fy = double(y) / height;
      QColor c = QColor::fromHsvF(0.58, 0.35 + 0.3 * fy, 0.95 - 0.2 * fy);
      const double dx = fx - 0.72, dy = fy - 0.28;
      // From here each test may replace the colour chosen before, so the order is sky, sun, hills,
      // sea. The sun's radius is about 0.11 of the width and height. The remainders vary the shade
      // by position alone, so the picture is the same at each call.
      if (dx * dx + dy * dy < 0.012) c = kYellow.lighter(110 + (x + y) % 20);
      // The crest swings between 0.43 and 0.67 of the height, and so stays above the sea, which
      // begins at 0.8.
      if (fy > 0.55 + 0.12 * std::sin(fx * 6.0)) c = kGreen.darker(100 + (x * 7 + y * 3) % 30);
      if (fy > 0.8) c = kBlue.darker(100 + (x * 5 + y) % 40);
      p.fillRect(x, y, pitch - 1, pitch - 1, c);
    }
  p.end();
  return pixmap;
}

}  // namespace zb
