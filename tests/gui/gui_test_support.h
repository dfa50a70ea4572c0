// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for driving zorbel's windows in tests: every dialog answered from a
// queue, every message and desktop call recorded.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "gui/windows/zorbel_dialogs.h"

namespace zb::test {

class ScriptedZorbelDialogs final : public ZorbelDialogs {
 public:
  struct Message {
    QString text, caption;
  };

  // Answers, taken from the front; an empty queue answers "cancelled" / No.
  std::deque<bool> answers;           // AskYesNo
  std::deque<QString> files;          // OpenFile and SaveFile
  std::deque<QStringList> fileLists;  // OpenFiles
  std::deque<QString> folders;        // ChooseFolder
  std::deque<QString> chosenFilters;  // the filter left selected in SaveFileAs
  std::deque<bool> trims;             // the trim check box of SaveFileAs
  std::deque<std::optional<QColor>> colors;
  std::deque<int> items;  // ChooseItem: the index chosen

  // What happened.
  QList<Message> messages;   // ShowMessage
  QList<Message> questions;  // AskYesNo
  QStringList filters;       // the filter of every file dialog, in order
  QStringList startDirs;     // the start folder of every file or folder dialog
  QStringList openedFolders, openedDocuments, openedUrls;
  QList<QStringList> itemLists;  // the items of every ChooseItem
  bool desktopAnswer = true;  // what the Open* calls return

  // Called inside each message box, while the handler that showed it runs.
  std::function<void(const Message&)> onMessage;

  void ShowMessage(QWidget*, const QString& text, const QString& caption) override {
    messages.append({text, caption});
    if (onMessage) onMessage(messages.back());
  }
  bool AskYesNo(QWidget*, const QString& text, const QString& caption) override {
    questions.append({text, caption});
    return Take(answers, false);
  }
  QString OpenFile(QWidget*, const QString&, const QString& startDir, const QString& filter) override {
    filters.append(filter);
    startDirs.append(startDir);
    return Take(files, QString());
  }
  QStringList OpenFiles(QWidget*, const QString&, const QString& startDir,
                        const QString& filter) override {
    filters.append(filter);
    startDirs.append(startDir);
    return Take(fileLists, QStringList());
  }
  QString SaveFile(QWidget*, const QString&, const QString& startDir, const QString& filter) override {
    filters.append(filter);
    startDirs.append(startDir);
    return Take(files, QString());
  }
  QString SaveFileAs(QWidget* parent, const QString& caption, const QString& startDir,
                     const QString& filters, QString& chosen, bool* trim = nullptr) override {
    chosen = Take(chosenFilters, QString());
    if (trim) *trim = Take(trims, false);
    return SaveFile(parent, caption, startDir, filters);
  }
  QString ChooseFolder(QWidget*, const QString&, const QString& startDir) override {
    startDirs.append(startDir);
    return Take(folders, QString());
  }
  std::optional<QColor> ChooseColor(QWidget*, const QColor&) override {
    return Take(colors, std::optional<QColor>());
  }
  int ChooseItem(QWidget*, const QString&, const QString&, const QStringList& list, int) override {
    itemLists.append(list);
    return Take(items, -1);
  }
  bool OpenFolder(const QString& folder) override {
    openedFolders.append(folder);
    return desktopAnswer;
  }
  bool OpenDocument(const QString& file) override {
    openedDocuments.append(file);
    return desktopAnswer;
  }
  bool OpenUrl(const QString& url) override {
    openedUrls.append(url);
    return desktopAnswer;
  }

 private:
  template <typename T>
  static T Take(std::deque<T>& queue, T none) {
    if (queue.empty()) return none;
    T v = queue.front();
    queue.pop_front();
    return v;
  }
};

// The whole content of a file (empty when there is none).
inline std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The control `name` of `window`; stops the test program when it is missing.
template <typename W>
W* Control(QWidget* window, const char* name) {
  W* w = window->findChild<W*>(QString::fromLatin1(name));
  if (!w) qFatal("no control %s", name);
  return w;
}

}  // namespace zb::test
