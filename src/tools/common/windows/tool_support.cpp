// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/common/windows/tool_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QThread>
#include <QWidget>

#include "imaging/resample.h"
#include "tools/common/picture_folder.h"
#include "tools/common/windows/tool_dialogs.h"

namespace zb {

// Gives the tool windows their common steps: filling the list, showing a preview, checking the
// output folder, reporting errors and locking buttons during a run. Messages go through the
// ToolDialogs object passed in, so these helpers open no message box themselves.
QString JoinPath(const QString& folder, const QString& name) {
  return QDir(folder).filePath(name);
}

void AppendFolderPictures(QListWidget& list, const QString& folder) {
  // The whole folder is scanned before the first item is added, so a scan that throws leaves the
  // list unchanged. Loading a folder twice lists its pictures twice.
  for (const std::filesystem::path& picture : ScanPictureFolder(ToPath(folder))) {
    // Passing the list as parent appends the item and gives the list ownership of it.
    auto* item = new QListWidgetItem(FromPath(picture), &list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

void ShowPreview(QLabel& view, const TBitmap24& picture) {
  if (picture.Empty()) return;
  TBitmap24 fitted;
  FitIntoRect(picture, fitted, MakeRect(0, 0, view.width(), view.height()));
  if (fitted.Empty()) return;
  // The row length is passed because QImage otherwise assumes rows padded to 4 bytes: a picture 5
  // pixels wide has rows of 15 bytes here, not 16.
  const QImage image(fitted.ScanLine(0), fitted.Width(), fitted.Height(), fitted.Width() * 3,
                     QImage::Format_BGR888);
  // The QImage only borrows the pixels of the local bitmap, so a deep copy is taken before that
  // bitmap goes away.
  view.setPixmap(QPixmap::fromImage(image.copy()));
}

void Pause(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

bool OutputFolderChosen(ToolDialogs& dialogs, QWidget* parent, const QString& folder) {
  if (!folder.isEmpty()) return true;
  dialogs.ShowMessage(parent, QStringLiteral("Please choose an output folder first."),
                      QStringLiteral("Caution"));
  return false;
}

void ShowModeless(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
}

void ReportError(ToolDialogs& dialogs, QWidget* parent, const std::exception& error) {
  dialogs.ShowMessage(parent, QString::fromLocal8Bit(error.what()), QStringLiteral("Error"));
}

RunGuard::RunGuard(std::initializer_list<QWidget*> widgets) : widgets_(widgets) {
  for (QWidget* w : widgets_) w->setEnabled(false);
}

RunGuard::~RunGuard() {
  // Widgets are enabled whatever their state was before the guard, and they must outlive it.
  for (QWidget* w : widgets_) w->setEnabled(true);
}

}  // namespace zb
