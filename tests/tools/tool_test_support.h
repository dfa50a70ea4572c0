// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for driving the batch tool windows in tests: dialogs answered from
// queues, picture fixtures written by code, and a look into written JPEGs.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "tools/common/windows/tool_dialogs.h"

class QListWidget;
class QWidget;

namespace zb::test {

// Answers the open-file and folder dialogs from queues (empty: cancelled)
// and records every message and every start folder of the chooser.
class ScriptedDialogs final : public ToolDialogs {
 public:
  struct Message {
    QString text, caption;
  };

  QStringList files;
  QStringList folders;
  QList<Message> messages;
  QStringList chooserStarts;
  // Called inside each message box, while the handler that showed it runs.
  std::function<void(const Message&)> onMessage;

  QString OpenFile(QWidget* parent) override;
  QString ChooseFolder(QWidget* parent, const QString& start) override;
  void ShowMessage(QWidget* parent, const QString& text, const QString& caption) override;
};

// An uncompressed 24-bit BMP of w x h pixels of one colour.
void WriteBmp24(const std::filesystem::path& path, int w, int h, std::uint32_t rgb = 0x336699);
// A JPEG of w x h pixels of one colour.
void WriteJpeg(const std::filesystem::path& path, int w, int h);
void WriteText(const std::filesystem::path& path, const std::string& text);
std::string ReadBytes(const std::filesystem::path& path);

// What the frame header of a JPEG file says.
struct JpegFrame {
  int sofMarker = 0;  // 0xC0 baseline, 0xC2 progressive, 0 when missing
  int width = 0, height = 0;
  int firstQuant = 0;  // first entry of the first quantisation table
};
JpegFrame ReadJpegFrame(const std::filesystem::path& path);

// The control `name` of `window`; stops the test program when it is missing.
template <typename W>
W* Control(QWidget* window, const char* name) {
  W* w = window->findChild<W*>(QString::fromLatin1(name));
  if (!w) qFatal("no control %s", name);
  return w;
}

// Clicks a button, or the line `row` of a list, with the mouse.
void Click(QWidget* window, const char* buttonName);
void ClickLine(QListWidget* list, int row);

// The lines of a list.
QStringList Lines(const QListWidget* list);

// The names of the entries of a folder, sorted.
QStringList Entries(const std::filesystem::path& folder);

QString Q(const std::filesystem::path& path);
std::filesystem::path PathOf(const QString& text);

}  // namespace zb::test

