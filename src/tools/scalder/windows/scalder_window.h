// SPDX-License-Identifier: GPL-3.0-or-later
// The main window of scalder: a list of pictures from chosen folders, each
// fitted into a target size and written as a JPEG into an output folder.
#pragma once

#include <QString>
#include <QWidget>

#include "imaging/bitmap24.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace zb {
class TAboutBox;
class ToolDialogs;
}  // namespace zb

namespace zb::scalder {

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(ToolDialogs& dialogs, QWidget* parent = nullptr);

  QPushButton* Button1;  // "LoadPics"
  QLabel* Label1;        // list count
  QPushButton* Button8;  // "About"
  QPushButton* Button9;  // "Exit"
  QPushButton* Button4;  // "Set Outpath"
  QLineEdit* Edit5;      // shows the output folder
  QGroupBox* GroupBox1;  // the target size
  QLineEdit* Edit2;      // target width
  QLineEdit* Edit3;      // target height
  QPushButton* Button6;  // "Start zooming"
  QLabel* lbcurrent;     // progress
  QListWidget* flist1;   // one full path per line
  QLabel* cellpicov;     // preview
  QLabel* BlankImage1;   // stays blank
  QLabel* BlankImage2;   // stays blank
  TAboutBox* AboutBox;

  // The folder the batch writes into; set only by "LoadPics" and "Set Outpath".
  QString OutputFolder;

 private:
  void Button1Click();
  void Button4Click();
  void Button6Click();
  void Button8Click();
  void Button9Click();
  void flist1Click(QListWidgetItem* item);
  void RunBatch();

  ToolDialogs& dialogs_;
  TBitmap24 work_;    // the picture being processed
  TBitmap24 result_;  // the scaled picture
};

}  // namespace zb::scalder
