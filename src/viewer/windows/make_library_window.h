// SPDX-License-Identifier: GPL-3.0-or-later
// "Make Photo Library" (Tools menu): turns folders of the user's photos into
// a photo library in their own PhotoLibs folder. The work is the core's
// BuildPhotoLibrary; the window gathers the name and folders, shows the
// progress and the files left out, and asks before replacing a library.
#pragma once

#include <QDialog>
#include <filesystem>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zb {

class TZorbelShared;

class TfMakeLibrary : public QDialog {
  Q_OBJECT

 public:
  explicit TfMakeLibrary(TZorbelShared& app, QWidget* parent = nullptr);

  QLineEdit* elibname;        // "Library Name"
  QListWidget* lbfolders;     // the photo folders
  QPushButton* btaddfolder;   // "Add Folder"
  QPushButton* btremove;      // "Remove Folder"
  QCheckBox* cbsubfolders;    // "Include Sub-folders"
  QCheckBox* cbtilelib;       // "Tile Library"
  QLabel* lbwhere;            // where the library is written
  QProgressBar* pbprogress;
  QPlainTextEdit* mlog;       // files left out and the outcome
  QPushButton* btmake;        // "Make Library"
  QPushButton* btclose;       // "Close"

  void btaddfolderClick();
  void btremoveClick();
  void btmakeClick();

  // The folder libraries are written to (the user's PhotoLibs).
  std::filesystem::path LibraryRoot() const;

 private:
  void SetBusy(bool busy);

  TZorbelShared& app_;
};

}  // namespace zb
