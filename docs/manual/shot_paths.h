// SPDX-License-Identifier: GPL-3.0-or-later
// The windows pictured in the manual show the folders they work in. Made by
// the build, those are folders of the build; the pictures show them as an
// installed system has them (the program folder /usr/lib/zorbel, projects in
// the user's documents folder). A text that still names a build folder after
// that stops the build.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QWidget>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zb::manual {

using TPathNames = std::vector<std::pair<QString, QString>>;  // build folder, shown as

inline QString Shown(QString text, const TPathNames& names) {
  for (const auto& [real, shown] : names) text.replace(real, shown);
  return text;
}

// Every text of `window` and its children with the build's folders renamed.
inline void ShowPathsAsInstalled(QWidget& window, const TPathNames& names) {
  const auto check = [&](const QString& text) {
    for (const auto& [real, shown] : names)
      if (text.contains(real))
        throw std::runtime_error("a picture of the manual names the build folder " +
                                 real.toStdString());
    return text;
  };
  std::vector<QWidget*> widgets = {&window};
  for (QWidget* w : window.findChildren<QWidget*>()) widgets.push_back(w);
  for (QWidget* w : widgets) {
    const QSignalBlocker quiet(w);  // the windows take no action on the new texts
    w->setWindowTitle(check(Shown(w->windowTitle(), names)));
    if (auto* label = qobject_cast<QLabel*>(w)) label->setText(check(Shown(label->text(), names)));
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(check(Shown(edit->text(), names)));
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
      memo->setPlainText(check(Shown(memo->toPlainText(), names)));
    if (auto* button = qobject_cast<QAbstractButton*>(w))
      button->setText(check(Shown(button->text(), names)));
    if (auto* list = qobject_cast<QListWidget*>(w))
      for (int i = 0; i < list->count(); ++i)
        list->item(i)->setText(check(Shown(list->item(i)->text(), names)));
    if (auto* table = qobject_cast<QTableWidget*>(w))
      for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
          if (QTableWidgetItem* item = table->item(r, c))
            item->setText(check(Shown(item->text(), names)));
    if (auto* combo = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < combo->count(); ++i)
        combo->setItemText(i, check(Shown(combo->itemText(i), names)));
  }
}

}  // namespace zb::manual
