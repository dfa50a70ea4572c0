#include "setup/windows/window_pictures.h"

#include <QImage>

namespace zb {

QPixmap PixmapOf(const TBitmap32& bitmap) {
  if (bitmap.Width() < 1 || bitmap.Height() < 1) return QPixmap();
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < bitmap.Width(); ++x) row[x] = bitmap.Pixel(x, y) | 0xFF000000u;
  }
  return QPixmap::fromImage(image);
}

std::filesystem::path PathOf(const QString& text) { return std::filesystem::path(text.toStdString()); }
QString TextOf(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }
QString TextOf(const std::string& text) { return QString::fromStdString(text); }

}  // namespace zb
