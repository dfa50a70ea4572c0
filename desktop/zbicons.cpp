// SPDX-License-Identifier: GPL-3.0-or-later
// zbicons: draws the icons of the suite into a hicolor icon theme folder.
//
//   zbicons <hicolor folder>
//
// Writes <size>x<size>/apps/{zorbel,scalder,sortling}.png and
// <size>x<size>/mimetypes/application-x-zorbel-project.png for every size
// of the theme the desktop asks for, and the same drawings as SVG in
// scalable/apps and scalable/mimetypes. Every picture is drawn on a
// 256 x 256 plan and scaled, so all sizes show the same thing.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QSvgGenerator>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// A rounded card in the plan's coordinates.
void Card(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom, double radius) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(r, radius, radius);
}

// Colour of a mosaic tile at (col, row) of an n x n grid: a warm sunset
// with a pale sun, as a main image seen through cells.
QColor MosaicColour(int col, int row, int n) {
  const double fx = (col + 0.5) / n, fy = (row + 0.5) / n;
  const double sun = std::hypot(fx - 0.62, fy - 0.38);
  double r = 40 + 200 * (1 - fy) + 30 * fx;
  double g = 60 + 120 * (1 - fy) * (1 - fx);
  double b = 150 + 90 * fy;
  if (sun < 0.2) r = 255, g = 226, b = 120;
  // A little variety from cell to cell, as real photos give.
  const int jitter = ((col * 73 + row * 151) % 7) * 6 - 18;
  const auto clamp = [](double v) { return int(std::fmax(0, std::fmin(255, v))); };
  return QColor(clamp(r + jitter), clamp(g + jitter), clamp(b - jitter));
}

void DrawMosaic(QPainter& p, const QRectF& area, int n, double gap) {
  const double cell = area.width() / n;
  p.setPen(Qt::NoPen);
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      p.setBrush(MosaicColour(col, row, n));
      p.drawRect(QRectF(area.left() + col * cell + gap / 2, area.top() + row * cell + gap / 2,
                        cell - gap, cell - gap));
    }
}

void DrawZorbel(QPainter& p) {
  Card(p, QRectF(8, 8, 240, 240), QColor(52, 58, 86), QColor(26, 28, 44), 36);
  DrawMosaic(p, QRectF(36, 36, 184, 184), 6, 6);
}

// A photo: a white frame with a small landscape.
void Photo(QPainter& p, const QRectF& r) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 250, 246));
  p.drawRoundedRect(r, 6, 6);
  const QRectF inner = r.adjusted(r.width() * 0.08, r.width() * 0.08, -r.width() * 0.08,
                                  -r.width() * 0.08);
  QLinearGradient sky(inner.topLeft(), inner.bottomLeft());
  sky.setColorAt(0, QColor(92, 160, 226));
  sky.setColorAt(1, QColor(196, 226, 250));
  p.setBrush(sky);
  p.drawRect(inner);
  QPainterPath hill;
  hill.moveTo(inner.bottomLeft());
  hill.lineTo(inner.left(), inner.top() + inner.height() * 0.7);
  hill.quadTo(inner.center().x(), inner.top() + inner.height() * 0.35, inner.right(),
              inner.top() + inner.height() * 0.68);
  hill.lineTo(inner.bottomRight());
  hill.closeSubpath();
  p.setBrush(QColor(72, 150, 82));
  p.drawPath(hill);
}

void DrawScalder(QPainter& p) {
  Card(p, QRectF(8, 8, 240, 240), QColor(236, 120, 52), QColor(196, 72, 30), 36);
  Photo(p, QRectF(30, 92, 120, 96));
  Photo(p, QRectF(146, 48, 72, 58));
  // The arrow from the large photo to the small one.
  QPen pen(QColor(255, 255, 255), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(132, 120), QPointF(192, 148));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255));
  const QPointF tip(222, 166);
  QPolygonF head;
  head << tip << QPointF(184, 168) << QPointF(204, 130);
  p.drawPolygon(head);
}

void DrawSortling(QPainter& p) {
  Card(p, QRectF(8, 8, 240, 240), QColor(48, 156, 120), QColor(24, 104, 86), 36);
  // Three bins of photos: wide, square, tall.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 60));
  for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(28 + i * 70, 58, 60, 156), 10, 10);
  Photo(p, QRectF(32, 140, 52, 36));
  Photo(p, QRectF(32, 98, 52, 36));
  Photo(p, QRectF(104, 134, 42, 42));
  Photo(p, QRectF(104, 86, 42, 42));
  Photo(p, QRectF(180, 122, 32, 54));
  Photo(p, QRectF(180, 64, 32, 54));
}

// A page with a folded corner holding a small mosaic.
void DrawProjectFile(QPainter& p) {
  QPainterPath page;
  page.moveTo(44, 12);
  page.lineTo(170, 12);
  page.lineTo(216, 58);
  page.lineTo(216, 244);
  page.lineTo(44, 244);
  page.closeSubpath();
  p.setPen(QPen(QColor(120, 124, 136), 6));
  p.setBrush(QColor(250, 250, 250));
  p.drawPath(page);
  QPainterPath fold;
  fold.moveTo(170, 12);
  fold.lineTo(170, 58);
  fold.lineTo(216, 58);
  fold.closeSubpath();
  p.setBrush(QColor(214, 216, 222));
  p.drawPath(fold);
  DrawMosaic(p, QRectF(70, 96, 120, 120), 4, 6);
}

bool WriteIcon(const QString& folder, const QString& name, int size, void (*draw)(QPainter&)) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    draw(p);
  }
  if (!QDir().mkpath(folder)) return false;
  return image.save(folder + "/" + name + ".png", "PNG");
}

// The same drawing as a scalable picture: the plan is the SVG's view box.
bool WriteSvgIcon(const QString& folder, const QString& name, void (*draw)(QPainter&)) {
  if (!QDir().mkpath(folder)) return false;
  const QString file = folder + "/" + name + ".svg";
  QSvgGenerator svg;
  svg.setFileName(file);
  svg.setSize(QSize(256, 256));
  svg.setResolution(96);  // 256 CSS pixels
  svg.setViewBox(QRect(0, 0, 256, 256));
  svg.setTitle(name);
  {
    QPainter p;
    if (!p.begin(&svg)) return false;
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
  }
  // The generator gives every group font attributes ("font-size=-1") that
  // no icon uses and that are not valid SVG: they are left out.
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QString text = QString::fromUtf8(in.readAll());
  in.close();
  text.remove(QRegularExpression(QStringLiteral(
      "\\s*font-family=\"[^\"]*\" font-size=\"-1\" font-weight=\"400\" font-style=\"normal\"\\s*")));
  text.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
  QFile out(file);
  return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text.toUtf8()) == text.toUtf8().size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zbicons <hicolor folder>\n");
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  struct Icon {
    const char* Context;
    const char* Name;
    void (*Draw)(QPainter&);
  };
  const Icon icons[] = {{"apps", "zorbel", DrawZorbel},
                        {"apps", "scalder", DrawScalder},
                        {"apps", "sortling", DrawSortling},
                        {"mimetypes", "application-x-zorbel-project", DrawProjectFile}};
  for (const Icon& icon : icons) {
    const QString folder = QString("%1/scalable/%2").arg(root, icon.Context);
    if (!WriteSvgIcon(folder, icon.Name, icon.Draw)) {
      std::fprintf(stderr, "zbicons: cannot write %s/%s.svg\n", folder.toLocal8Bit().constData(), icon.Name);
      return 1;
    }
  }
  for (int size : kSizes)
    for (const Icon& icon : icons) {
      const QString folder = QString("%1/%2x%2/%3").arg(root).arg(size).arg(icon.Context);
      if (!WriteIcon(folder, icon.Name, size, icon.Draw)) {
        std::fprintf(stderr, "zbicons: cannot write %s/%s.png\n", folder.toLocal8Bit().constData(),
                     icon.Name);
        return 1;
      }
    }
  return 0;
}
