// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/windows/window_pictures.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "imaging/image_files.h"
#include "imaging/resample.h"

namespace zb {

namespace fs = std::filesystem;

// Turns core bitmaps, paths and colours into Qt objects and builds small labels and layouts for
// the windows. A picture file takes the longest path: FittedFile loads it into a TBitmap32, fits
// it into a square and hands it to PixmapOf, which copies it pixel by pixel into a QImage. Input
// that cannot be shown comes back as a null pixmap rather than an error. No state is kept between
// calls.
QPixmap PixmapOf(const TBitmap32& bitmap) {
  if (bitmap.Width() < 1 || bitmap.Height() < 1) return QPixmap();
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
    // Format_RGB32 expects 0xFF in the top byte of each pixel, so that byte is forced whatever the
    // source holds there.
    for (int x = 0; x < bitmap.Width(); ++x) row[x] = bitmap.Pixel(x, y) | 0xFF000000u;
  }
  return QPixmap::fromImage(image);
}

std::filesystem::path PathOf(const QString& text) { return std::filesystem::path(text.toStdString()); }
QString TextOf(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }
QString TextOf(const std::string& text) { return QString::fromStdString(text); }

QString PictureFilter() {
  return QStringLiteral("All (*.dib *.jpg *.jpeg *.bmp ") + QString::fromStdString(VipsPicturePatterns()) +
         QStringLiteral(
             ");;Device Independent Bitmap (*.dib);;JPEG Image File (*.jpg);;JPEG Image File "
             "(*.jpeg);;Bitmaps (*.bmp);;PNG Image File (*.png);;WebP Image File (*.webp);;TIFF Image "
             "File (*.tif *.tiff);;HEIF Image File (*.heic *.heif);;AVIF Image File (*.avif)");
}

QLabel* Label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

QLabel* Picture(const char* name, int w, int h) {
  auto* label = Named(new QLabel, name);
  label->setFixedSize(w, h);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QLabel* GreenHint(const QString& text) {
  QLabel* label = Label(text);
  label->setStyleSheet(QStringLiteral("color: green"));
  label->setWordWrap(true);
  return label;
}

QPixmap Swatch(TColor color, QSize size) {
  QPixmap pixmap(size);
  // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
  pixmap.fill(QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  // A one-pixel outline reaches one pixel past the given width and height, so a 16-pixel swatch
  // passes 15 to keep its right and bottom edges inside.
  painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
  return pixmap;
}

QPixmap FittedFile(const fs::path& file, int side) {
  // With an error code a failed query returns false instead of throwing, which matters because
  // this test stands outside the try block.
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return QPixmap();
  try {
    TBitmap32 picture;
    LoadImageFile32(picture, file);
    if (picture.Empty()) return QPixmap();
    TBitmap32 fitted;
    FitIntoRect(picture, fitted, TRect{0, 0, side, side});
    return PixmapOf(fitted);
  } catch (const std::exception&) {
    return QPixmap();
  }
}

QVBoxLayout* Column(QWidget* owner, int margin) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(3);
  return layout;
}

}  // namespace zb
