// SPDX-License-Identifier: GPL-3.0-or-later
// The main window of sortling: a list of pictures from chosen folders,
// copied unchanged into class folders by their aspect ratio, optionally
// renamed to their line number.
#pragma once

#include <QString>
#include <QWidget>

#include "imaging/bitmap24.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace zb {
class TAboutBox;
class ToolDialogs;
}  // namespace zb

namespace zb::sortling {

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(ToolDialogs& dialogs, QWidget* parent = nullptr);

  QPushButton* Button1;   // "LoadPics"
  QPushButton* Button12;  // "Clear All"
  QPushButton* Button10;  // "About"
  QPushButton* Button11;  // "Exit"
  QPushButton* Button4;   // "Set Outpath"
  QLineEdit* Edit5;       // shows the output folder
  QPushButton* Button6;   // "Start!"
  QCheckBox* cbnewname;   // copies get their line number as name
  QLabel* Label1;         // list count
  QLabel* lbcurrent;      // progress
  QLabel* Label7;         // path line of the clicked picture
  QListWidget* flist1;    // one full path per line
  QLabel* cellpicov;      // preview
  QLabel* BlankImage1;    // stays blank
  QLabel* BlankImage2;    // stays blank
  TAboutBox* AboutBox;

  // The folder the sort writes into; set only by "LoadPics" and "Set Outpath".
  QString OutputFolder;

 private:
  void Button1Click();
  void Button12Click();
  void Button4Click();
  void Button6Click();
  void Button10Click();
  void Button11Click();
  void flist1Click(QListWidgetItem* item);
  void RunSort();

  ToolDialogs& dialogs_;
  TBitmap24 work_;  // the picture being sorted
};

}  // namespace zb::sortling
