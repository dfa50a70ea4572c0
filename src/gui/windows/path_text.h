// SPDX-License-Identifier: GPL-3.0-or-later
// Paths and the texts of windows: files are std::filesystem paths in the
// file system's encoding, texts are QStrings. Header-only, so zorbel's
// windows and the batch tools share one definition.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <filesystem>

namespace zb {

inline std::filesystem::path ToPath(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

inline QString FromPath(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

}  // namespace zb
