// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/zorbel_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace zb {

namespace {

// Hands `url` to the desktop's opener. The opener of a desktop without a
// program for the kind of file or address tries what it knows and gives up
// with an error, which the plain desktop call would not tell. The windows go
// on while it tries; an opener still running after a few seconds has found
// its program and is left to it.
bool OpenOnDesktop(const QUrl& url) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  // Without xdg-open, Qt's own call decides and its answer is passed on.
  if (opener.isEmpty()) return QDesktopServices::openUrl(url);
  // Owned by the application, not by this function: destroying a QProcess kills its program, and
  // an opener still running at the return must live on. It deletes itself once finished.
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProgram(opener);
  process->setArguments({url.toString()});
  // Nothing here reads the opener's output, so it is discarded instead of gathering in the
  // process's buffers.
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  QEventLoop wait;
  int opened = -1;  // not known while the opener runs
  // With `wait` as the context object the connection ends with this function. An opener that
  // finishes later would otherwise write to locals that are gone.
  QObject::connect(process, &QProcess::finished, &wait, [&](int code, QProcess::ExitStatus status) {
    opened = status == QProcess::NormalExit && code == 0 ? 1 : 0;
    wait.quit();
  });
  process->start();
  if (!process->waitForStarted()) {
    // A process that failed to start never emits finished, so the deletion connected above would
    // not happen.
    process->deleteLater();
    return false;
  }
  QTimer::singleShot(5000, &wait, &QEventLoop::quit);
  // User input is handled during this loop, so other commands can run before the call returns.
  wait.exec();
  // Unknown counts as opened: exit code 0 leaves 1, any other code or a crash leaves 0, and a
  // timeout leaves -1, which gives true.
  return opened != 0;
}

}  // namespace

// Uses only the virtual OpenFolder and ShowMessage, so a substitute for the dialogs answers both
// steps.
bool ZorbelDialogs::ShowFolder(QWidget* parent, const QString& folder) {
  if (OpenFolder(folder)) return true;
  ShowMessage(parent,
              "Cannot open the folder " + folder +
                  ": no file manager is set up on this desktop to open folders. Open it with your "
                  "file manager.",
              QStringLiteral("Caution"));
  return false;
}

bool ZorbelDialogs::ShowDocument(QWidget* parent, const QString& file) {
  if (OpenDocument(file)) return true;
  ShowMessage(parent,
              "Cannot open " + file +
                  ": no program is set up on this desktop to open this kind of file. Install a "
                  "viewer for it, or open the file yourself.",
              QStringLiteral("Caution"));
  return false;
}

bool ZorbelDialogs::ShowWebPage(QWidget* parent, const QString& url) {
  const QUrl u(url);
  // Checked before OpenUrl so that a wrong address gets its own message rather than the one about
  // a missing browser. QUrl puts the scheme in lower case, so "HTTP" passes; text without a scheme
  // is refused.
  if (u.scheme() != "http" && u.scheme() != "https") {
    ShowMessage(parent, "Cannot open " + url + ": it is not a web address (http:// or https://).",
                QStringLiteral("Caution"));
    return false;
  }
  if (OpenUrl(url)) return true;
  ShowMessage(parent,
              "Cannot open " + url +
                  ": no web browser is set up on this desktop. Copy the address into your browser.",
              QStringLiteral("Caution"));
  return false;
}

void QtZorbelDialogs::ShowMessage(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtZorbelDialogs::AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  // Any result other than Yes, such as closing the box, is false.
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
                                    const QString& filters, QString& chosen, bool* trim) {
  // Cleared first, so a cancelled dialog leaves no filter from an earlier call.
  chosen.clear();
  if (!trim) return QFileDialog::getSaveFileName(parent, caption, startDir, filters, &chosen);
  // The check box needs the dialog's own widgets: the desktop's dialog
  // takes no extra controls.
  QFileDialog dialog(parent, caption, startDir, filters);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Set before layout() is asked for below, which needs the widgets of Qt's own dialog.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* box = new QCheckBox(QString::fromLatin1(kTrimCaption), &dialog);
  box->setObjectName(QStringLiteral("trim"));
  box->setChecked(*trim);
  // Adds a new bottom row across all columns: in a grid of 4 rows and 3 columns the box goes to
  // row 4 and spans 3. If the layout is not a grid, the box is not placed in it.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
    grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
  // On cancel this returns before *trim is written, so the caller's setting stays as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  chosen = dialog.selectedNameFilter();
  *trim = box->isChecked();
  // AnyFile accepts a name that does not exist yet and only one file, so the first entry is the
  // whole choice.
  return dialog.selectedFiles().constFirst();
}

QString QtZorbelDialogs::ChooseFolder(QWidget* parent, const QString& caption,
                                      const QString& startDir) {
  return QFileDialog::getExistingDirectory(parent, caption, startDir);
}

int QtZorbelDialogs::ChooseItem(QWidget* parent, const QString& caption, const QString& label,
                                const QStringList& items, int current) {
  bool ok = false;
  const QString chosen = QInputDialog::getItem(parent, caption, label, items, current, false, &ok);
  // The dialog returns text, not a position, so the items must differ: of two equal ones the first
  // index is returned.
  return ok ? int(items.indexOf(chosen)) : -1;
}

std::optional<QColor> QtZorbelDialogs::ChooseColor(QWidget* parent, const QColor& initial) {
  const QColor c = QColorDialog::getColor(initial, parent);
  // QColorDialog reports a cancel as an invalid colour.
  if (!c.isValid()) return std::nullopt;
  return c;
}

// fromLocalFile treats the text as a path, so a "#" in a folder name does not start a fragment.
bool QtZorbelDialogs::OpenFolder(const QString& folder) { return OpenOnDesktop(QUrl::fromLocalFile(folder)); }

bool QtZorbelDialogs::OpenDocument(const QString& file) { return OpenOnDesktop(QUrl::fromLocalFile(file)); }

bool QtZorbelDialogs::OpenUrl(const QString& url) {
  // Only web addresses: the setting comes from a file, never a command.
  const QUrl u(url);
  // Repeated here because OpenUrl can also be called without ShowWebPage; this one refuses without
  // a message.
  if (u.scheme() != "http" && u.scheme() != "https") return false;
  return OpenOnDesktop(u);
}

}  // namespace zb
