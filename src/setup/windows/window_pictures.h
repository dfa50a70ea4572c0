// Pictures and paths between the core and the mode windows.
#pragma once

#include <QPixmap>
#include <QString>
#include <filesystem>

#include "imaging/bitmap32.h"

namespace zb {

// A copy of a 32-bit bitmap as a pixmap (alpha ignored).
QPixmap PixmapOf(const TBitmap32& bitmap);

// Texts of the windows are QStrings, files std::filesystem paths.
std::filesystem::path PathOf(const QString& text);
QString TextOf(const std::filesystem::path& path);
QString TextOf(const std::string& text);

}  // namespace zb
