// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of a mode window, named as the window's design names them.
// Each part of the window (setup/windows/photo_lists, size_binding,
// pattern_tab, create_step and the window itself) makes its own controls
// here; the parts that only some modes show stay null in the others.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace zb {

// A picture that reports clicks and double-clicks (the main image preview,
// the border colour swatch).
class TClickPicture final : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void DoubleClicked();
  void Clicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override { emit DoubleClicked(); }
  void mousePressEvent(QMouseEvent*) override { emit Clicked(); }
};

struct TModeControls {
  QTabWidget* Tabs = nullptr;
  // Main image (the window itself).
  QLabel* lbmainfilename = nullptr;
  QLabel* lbmainsize = nullptr;
  QLabel* lbaspect1 = nullptr;
  QCheckBox* cbmonomain = nullptr;
  QLabel* Image1 = nullptr;
  QRadioButton *btslrgb = nullptr, *btslr = nullptr, *btslg = nullptr, *btslb = nullptr;
  TClickPicture* f2img1 = nullptr;
  QPushButton* btloadmain = nullptr;
  // Photos (photo_lists).
  QLabel* lballphoto = nullptr;
  QTabWidget* PhotoTabs = nullptr;
  QListWidget* liblist = nullptr;
  QLabel* lblibitemcountTotal = nullptr;
  QLabel* lblibitemcount1 = nullptr;
  QTableWidget* Photolist = nullptr;
  QPushButton *btaddfiles = nullptr, *btaddfolder = nullptr, *btdelselected = nullptr,
              *btclearall = nullptr, *btsavelist = nullptr, *btloadlist = nullptr;
  QLabel* lbmyphotoct = nullptr;
  QListWidget* myphotolist = nullptr;
  QLabel* limgname = nullptr;
  QLabel* limgsize = nullptr;
  QLabel* limgaspect = nullptr;
  QCheckBox* cbmonocells = nullptr;
  QLabel* cellpicov = nullptr;
  QCheckBox* cbmorecolor = nullptr;
  QLabel* cellpiclevel = nullptr;
  QLabel *cinfo1 = nullptr, *cinfo4 = nullptr, *cinfo16 = nullptr, *cinfo64 = nullptr;
  // Size (size_binding).
  QComboBox* cbpsi = nullptr;
  QLineEdit* epwi = nullptr;
  QLineEdit* ephi = nullptr;
  QComboBox* cbinchmm = nullptr;
  QComboBox* cbppi = nullptr;
  QComboBox* cbmainuse = nullptr;
  QRadioButton* rblandscape = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QLabel* lbmosaicsize = nullptr;
  QLabel* imgPGPV = nullptr;
  // Pages (Intermediate; hidden in Tile) (size_binding).
  QRadioButton* rbsinglepage = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  QSpinBox* epgwdpx = nullptr;
  QSpinBox* epghtpx = nullptr;
  QLabel *lbmosaicsize2 = nullptr, *pgwdinch = nullptr, *pghtinch = nullptr, *pgwdcm = nullptr,
         *pghtcm = nullptr, *lbpagesize = nullptr, *lbpagecount = nullptr;
  // Cell size (Beginner, Intermediate) or tile size (Tile) (size_binding).
  QSpinBox* ecw = nullptr;
  QSpinBox* ech = nullptr;
  QLabel *lbcwi = nullptr, *lbchi = nullptr, *lbcwm = nullptr, *lbchm = nullptr;
  QLineEdit* etilewd = nullptr;
  QLineEdit* etileht = nullptr;
  QComboBox* cbtileinch = nullptr;
  QLabel *lbtwp = nullptr, *lbthp = nullptr;
  QLabel* lbcaspect = nullptr;
  QLabel* lbcellcount = nullptr;
  // Cell shape and pattern (pattern_tab).
  QLabel* lbmaskct = nullptr;
  QComboBox* cbmask = nullptr;
  QLabel* imgMov = nullptr;
  QLabel* lbpatcount = nullptr;
  QComboBox* cbpattern = nullptr;
  QLabel* imgPov = nullptr;
  // Repeat and difference limits (Intermediate and Tile) (pattern_tab).
  QSpinBox* seCellRadius = nullptr;
  QCheckBox* cblimitrepeat = nullptr;
  QSpinBox *ecellrepeattimeMax = nullptr, *ecellrepeattimeMin = nullptr;
  QSpinBox *eshapediff = nullptr, *EcolordiffAvg = nullptr, *EcolordiffSingle = nullptr;
  // Colour and options shared by the option tabs (pattern_tab; the check
  // boxes are made by the mode windows).
  QCheckBox* cbcropcell = nullptr;
  QCheckBox* cbmonocell = nullptr;
  QLabel* imgcolor = nullptr;
  QSpinBox* ebs = nullptr;
  QSlider* tbrandom = nullptr;
  QLabel* lbrl = nullptr;
  // Output (create_step).
  QPlainTextEdit* Memo1 = nullptr;
  QLineEdit* Eprjdir = nullptr;
  QPushButton* Button2 = nullptr;
  QCheckBox* cbsafe = nullptr;
  QPushButton* sboutput = nullptr;
};

}  // namespace zb
