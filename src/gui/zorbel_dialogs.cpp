/*
 * Puts the program's questions to the user through Qt's ready-made dialogs and hands folders,
 * documents and web addresses to the desktop through QDesktopServices. The dialog calls return
 * once the user has answered, and a cancelled file or folder dialog gives an empty string or list.
 * The functions touch no members, so they can be called in any order.
 */
#include "gui/zorbel_dialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace zb {

void QtZorbelDialogs::ShowMessage(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtZorbelDialogs::AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
  // Closing the box without a choice counts as No, since only Yes gives true.
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  return box.exec() == QMessageBox::Yes;
}

QString QtZorbelDialogs::OpenFile(QWidget* parent, const QString& caption, const QString& startDir,
                                  const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, startDir, filter);
}

QStringList QtZorbelDialogs::OpenFiles(QWidget* parent, const QString& caption,
                                       const QString& startDir, const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, caption, startDir, filter);
}

QString QtZorbelDialogs::SaveFile(QWidget* parent, const QString& caption, const QString& startDir,
                                  const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, startDir, filter);
}

QString QtZorbelDialogs::SaveFileAs(QWidget* parent, const QString& caption, const QString& startDir,
                                    const QString& filters, QString& chosen) {
  // Qt preselects the filter named in this string, so clearing it starts the dialog on the first
  // filter.
  chosen.clear();
  return QFileDialog::getSaveFileName(parent, caption, startDir, filters, &chosen);
}

QString QtZorbelDialogs::ChooseFolder(QWidget* parent, const QString& caption,
                                      const QString& startDir) {
  return QFileDialog::getExistingDirectory(parent, caption, startDir);
}

std::optional<QColor> QtZorbelDialogs::ChooseColor(QWidget* parent, const QColor& initial) {
  const QColor c = QColorDialog::getColor(initial, parent);
  // Cancelling gives an invalid colour, which becomes nullopt so that it can't be mistaken for a
  // chosen black.
  if (!c.isValid()) return std::nullopt;
  return c;
}

bool QtZorbelDialogs::OpenFolder(const QString& folder) {
  // fromLocalFile keeps characters such as # or % in a path from being read as URL syntax.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool QtZorbelDialogs::OpenDocument(const QString& file) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

bool QtZorbelDialogs::OpenUrl(const QString& url) {
  // Only web addresses: the setting comes from a file, never a command.
  const QUrl u(url);
  if (u.scheme() != "http" && u.scheme() != "https") return false;
  return QDesktopServices::openUrl(u);
}

}  // namespace zb
