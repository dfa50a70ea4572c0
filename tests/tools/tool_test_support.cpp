// SPDX-License-Identifier: GPL-3.0-or-later
#include "tool_test_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace zb::test {

QString ScriptedDialogs::OpenFile(QWidget*) { return files.isEmpty() ? QString() : files.takeFirst(); }

QString ScriptedDialogs::ChooseFolder(QWidget*, const QString& start) {
  // Noted before the answer is looked up, so a cancelled chooser is recorded too.
  chooserStarts.append(start);
  return folders.isEmpty() ? QString() : folders.takeFirst();
}

void ScriptedDialogs::ShowMessage(QWidget*, const QString& text, const QString& caption) {
  messages.append({text, caption});
  // The message is stored first, so the hook can also find it as the last one in the list.
  if (onMessage) onMessage(messages.back());
}

namespace {

// Low byte first, as BMP needs it: 0x1234 is written as 34 12.
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

void WriteBmp24(const std::filesystem::path& path, int w, int h, std::uint32_t rgb) {
  // Rows are padded to a multiple of 4 bytes: w = 5 gives 15 + 3 = 18, cut to 16, while w = 4
  // stays at 12.
  const std::uint32_t stride = (std::uint32_t(w) * 3 + 3) & ~3u;
  const std::uint32_t imageSize = stride * std::uint32_t(h);
  std::vector<std::uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  // 14 bytes of file header and 40 of info header come before the pixels, so a 4 x 3 picture makes
  // 54 + 36 = 90 bytes.
  Put32(b, 54 + imageSize);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, std::uint32_t(w));
  Put32(b, std::uint32_t(h));
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, imageSize);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Blue, green, red: 0xFF0000 is stored as 00 00 FF.
      b.push_back(std::uint8_t(rgb));
      b.push_back(std::uint8_t(rgb >> 8));
      b.push_back(std::uint8_t(rgb >> 16));
    }
    for (std::uint32_t pad = std::uint32_t(w) * 3; pad < stride; ++pad) b.push_back(0);
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                              std::streamsize(b.size()));
}

void WriteJpeg(const std::filesystem::path& path, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(200, 120, 40));
  if (!image.save(Q(path), "JPG")) throw std::runtime_error("cannot write " + path.native());
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A missing file gives an empty string, not an error.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

JpegFrame ReadJpegFrame(const std::filesystem::path& path) {
  const std::string d = ReadBytes(path);
  // Gives -1 past the end, so a file cut short is not read out of bounds.
  auto byte = [&](std::size_t i) { return i < d.size() ? int(std::uint8_t(d[i])) : -1; };
  JpegFrame frame;
  std::size_t i = 2;  // after FF D8
  while (i + 4 <= d.size() && byte(i) == 0xFF) {
    const int marker = byte(i + 1);
    const std::size_t length = std::size_t(byte(i + 2) << 8 | byte(i + 3));
    // The byte before this one holds precision and table number; the test for 0 keeps the first
    // table's value when more tables follow.
    if (marker == 0xDB && frame.firstQuant == 0) frame.firstQuant = byte(i + 5);
    // C4, C8 and CC lie within the range of the frame markers but start no frame. In a frame
    // header one byte of precision follows the length, then height before width.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      frame.sofMarker = marker;
      frame.height = byte(i + 5) << 8 | byte(i + 6);
      frame.width = byte(i + 7) << 8 | byte(i + 8);
    }
    if (marker == 0xDA) break;  // the scan follows
    // The length counts its own two bytes but not the two of the marker.
    i += 2 + length;
  }
  return frame;
}

// QAbstractButton covers the check box cbnewname as well as the push buttons.
void Click(QWidget* window, const char* buttonName) {
  QTest::mouseClick(Control<QAbstractButton>(window, buttonName), Qt::LeftButton);
}

void ClickLine(QListWidget* list, int row) {
  QListWidgetItem* item = list->item(row);
  // Scrolling comes first because visualItemRect is relative to the viewport, and a line outside
  // it cannot be clicked.
  list->scrollToItem(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

QStringList Entries(const std::filesystem::path& folder) {
  QStringList names;
  // A missing folder looks the same as an empty one to the caller.
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names << Q(entry.path().filename());
  names.sort();
  return names;
}

// The counterpart of PathOf: both use Qt's file name encoding, so a path shown in a control can be
// turned back into the same path.
QString Q(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

}  // namespace zb::test

namespace zb::test {

std::filesystem::path PathOf(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

}  // namespace zb::test
