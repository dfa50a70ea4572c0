// SPDX-License-Identifier: GPL-3.0-or-later
// Every message box, file, folder and colour dialog of zorbel, and every call
// that hands something to the desktop (a folder, a document, a web address),
// goes through ZorbelDialogs, so that tests can answer them without a person.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace zb {

class ZorbelDialogs {
 public:
  virtual ~ZorbelDialogs() = default;

  // A modal message box with an OK button.
  virtual void ShowMessage(QWidget* parent, const QString& text, const QString& caption) = 0;
  // A modal question with Yes and No; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) = 0;

  // The open-file dialog: `filter` in Qt's form ("Zorbel8 Project file (*.zb8)");
  // empty when cancelled.
  virtual QString OpenFile(QWidget* parent, const QString& caption, const QString& startDir,
                           const QString& filter) = 0;
  // Several files at once (the "Add Files" dialogs); empty when cancelled.
  virtual QStringList OpenFiles(QWidget* parent, const QString& caption, const QString& startDir,
                                const QString& filter) = 0;
  // The save-file dialog; empty when cancelled.
  virtual QString SaveFile(QWidget* parent, const QString& caption, const QString& startDir,
                           const QString& filter) = 0;
  // The save-file dialog with several filters ("A (*.a);;B (*.b)"); `chosen`
  // receives the filter the user left selected, or stays empty where the
  // dialog cannot tell (then the file name alone decides). With `trim`, the
  // dialog also shows the check box kTrimCaption, ticked as *trim comes in,
  // and *trim receives its state.
  virtual QString SaveFileAs(QWidget* parent, const QString& caption, const QString& startDir,
                             const QString& filters, QString& chosen, bool* /*trim*/ = nullptr) {
    chosen.clear();
    return SaveFile(parent, caption, startDir, filters);
  }
  static constexpr const char* kTrimCaption = "Cut to the cells' area (no white strips at the edges)";
  // The folder chooser opened at `startDir`; empty when cancelled.
  virtual QString ChooseFolder(QWidget* parent, const QString& caption, const QString& startDir) = 0;
  // The colour dialog; nothing when cancelled.
  virtual std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) = 0;
  // A choice of one of `items` (a list that cannot be edited), `current`
  // chosen at first; the index chosen, or -1 when cancelled. Dialogs that
  // ask nobody keep `current`.
  virtual int ChooseItem(QWidget* /*parent*/, const QString& /*caption*/, const QString& /*label*/,
                         const QStringList& /*items*/, int current) {
    return current;
  }

  // Hands a folder, a document or a web address to the desktop. False when
  // the desktop could not open it.
  virtual bool OpenFolder(const QString& folder) = 0;
  virtual bool OpenDocument(const QString& file) = 0;
  virtual bool OpenUrl(const QString& url) = 0;

  // The same, and when the desktop cannot open it a message over `parent`
  // that names the folder, file or address and says what is missing. False
  // then. Every window opens desktop things this way, never silently.
  bool ShowFolder(QWidget* parent, const QString& folder);
  bool ShowDocument(QWidget* parent, const QString& file);
  bool ShowWebPage(QWidget* parent, const QString& url);
};

// The real dialogs (QMessageBox, QFileDialog, QColorDialog) and the desktop
// through its opener (xdg-open, else QDesktopServices).
class QtZorbelDialogs final : public ZorbelDialogs {
 public:
  void ShowMessage(QWidget* parent, const QString& text, const QString& caption) override;
  bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) override;
  QString OpenFile(QWidget* parent, const QString& caption, const QString& startDir,
                   const QString& filter) override;
  QStringList OpenFiles(QWidget* parent, const QString& caption, const QString& startDir,
                        const QString& filter) override;
  QString SaveFile(QWidget* parent, const QString& caption, const QString& startDir,
                   const QString& filter) override;
  QString SaveFileAs(QWidget* parent, const QString& caption, const QString& startDir,
                     const QString& filters, QString& chosen, bool* trim = nullptr) override;
  QString ChooseFolder(QWidget* parent, const QString& caption, const QString& startDir) override;
  std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override;
  int ChooseItem(QWidget* parent, const QString& caption, const QString& label, const QStringList& items,
                 int current) override;
  bool OpenFolder(const QString& folder) override;
  bool OpenDocument(const QString& file) override;
  bool OpenUrl(const QString& url) override;
};

}  // namespace zb
