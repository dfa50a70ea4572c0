// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/common/windows/tool_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace zb {

// Answers the ToolDialogs interface with the standard Qt dialogs; each call blocks until the user
// has finished, and a cancelled chooser comes back as an empty string, which callers test for.
QString QtToolDialogs::OpenFile(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), QString());
}

QString QtToolDialogs::ChooseFolder(QWidget* parent, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, QString(), start);
}

void QtToolDialogs::ShowMessage(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace zb
