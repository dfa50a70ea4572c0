// What the three mode windows (Beginner, Intermediate, Tile mosaic plan)
// share: the main image tab, the photo selection with its information
// panel, the size calculator bound to its controls, the cell shape and
// pattern lists, the project brief and "Create". Each window builds its tabs
// in its own order from the pieces here and adds its option tab; the rules
// behind them are the core's (setup/core/mode_settings, size_calculator).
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
#include <QWidget>
#include <string>
#include <vector>

#include "library/catalogue.h"
#include "model/mask_catalogue.h"
#include "setup/core/mode_settings.h"

class QGroupBox;

namespace zb {

struct TZorbelApp;

// A picture that reports double-clicks (the main image preview).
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

class TModeWindow : public QWidget {
  Q_OBJECT
 public:
  TModeWindow(TZorbelApp& app, TMosaicMode mode, QWidget* parent = nullptr);

  TMosaicMode Mode() const { return mode_; }
  // The window's own project object; only Create copies it into the main one.
  TzbProject07& WorkingProject() { return project_; }
  const TSizeControls& SizeControls() const { return size_; }
  std::int64_t SelectedPhotoCount() const { return selectedPhotoCount_; }
  const std::vector<std::string>& LibraryPaths() const { return liblisthide_; }
  TSize MainImageSize() const { return TSize{mainImage_.Width(), mainImage_.Height()}; }

  // Called by the mode chooser: the project directory field back to the
  // projects folder, the mask list filled, the first mask chosen and the
  // first tab shown.
  void PrepareShow(bool resetFolderAndMask = true);

  // The size calculator's recomputations, run on this window's controls.
  void cbpsiChange();
  void ecwChange();
  void etilewdChange();
  // "Apply settings": every choice of the window into its project object.
  // False when a size field held no number (the message was shown).
  bool btupdateall();
  // The project brief, as showing the "Output" tab writes it.
  void ShowBrief();
  // "Create Photo Mosaic": waits while a render job runs, then creates.
  void sboutputClick();

  // The choices of the window's option controls.
  virtual TModeOptions GatherOptions() = 0;

  // Controls, named as the window's design names them.
  QTabWidget* Tabs = nullptr;
  // Main image.
  QLabel* lbmainfilename = nullptr;
  QLabel* lbmainsize = nullptr;
  QLabel* lbaspect1 = nullptr;
  QCheckBox* cbmonomain = nullptr;
  QLabel* Image1 = nullptr;
  QRadioButton *btslrgb = nullptr, *btslr = nullptr, *btslg = nullptr, *btslb = nullptr;
  TClickPicture* f2img1 = nullptr;
  QPushButton* btloadmain = nullptr;
  // Photos.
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
  // Size.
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
  // Repeat and difference limits (Intermediate and Tile).
  QSpinBox* seCellRadius = nullptr;
  QCheckBox* cblimitrepeat = nullptr;
  QSpinBox *ecellrepeattimeMax = nullptr, *ecellrepeattimeMin = nullptr;
  QSpinBox *eshapediff = nullptr, *EcolordiffAvg = nullptr, *EcolordiffSingle = nullptr;
  // Pages (Intermediate; hidden in Tile).
  QRadioButton* rbsinglepage = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  QSpinBox* epgwdpx = nullptr;
  QSpinBox* epghtpx = nullptr;
  QLabel *lbmosaicsize2 = nullptr, *pgwdinch = nullptr, *pghtinch = nullptr, *pgwdcm = nullptr,
         *pghtcm = nullptr, *lbpagesize = nullptr, *lbpagecount = nullptr;
  // Cells.
  QSpinBox* ecw = nullptr;
  QSpinBox* ech = nullptr;
  QLabel *lbcwi = nullptr, *lbchi = nullptr, *lbcwm = nullptr, *lbchm = nullptr;
  QLineEdit* etilewd = nullptr;
  QLineEdit* etileht = nullptr;
  QComboBox* cbtileinch = nullptr;
  QLabel *lbtwp = nullptr, *lbthp = nullptr;
  QLabel* lbcaspect = nullptr;
  QLabel* lbmaskct = nullptr;
  QComboBox* cbmask = nullptr;
  QLabel* imgMov = nullptr;
  QLabel* lbpatcount = nullptr;
  QComboBox* cbpattern = nullptr;
  QLabel* imgPov = nullptr;
  QLabel* lbcellcount = nullptr;
  // Options shared by the option tabs.
  QCheckBox* cbcropcell = nullptr;
  QCheckBox* cbmonocell = nullptr;
  QLabel* imgcolor = nullptr;
  QSpinBox* ebs = nullptr;
  QSlider* tbrandom = nullptr;
  QLabel* lbrl = nullptr;
  // Output.
  QPlainTextEdit* Memo1 = nullptr;
  QLineEdit* Eprjdir = nullptr;
  QPushButton* Button2 = nullptr;
  QCheckBox* cbsafe = nullptr;
  QPushButton* sboutput = nullptr;

 protected:
  // The tabs, each added to Tabs when built.
  QWidget* BuildMainImageTab(const char* caption, QSize preview);
  QWidget* BuildPhotoTab(const char* caption);
  QWidget* BuildSizeTab(const char* caption);
  QWidget* BuildCellTab(const char* caption);
  QWidget* BuildOutputTab(const char* caption);
  // The multipage group (Intermediate's render option tab; hidden in Tile).
  QGroupBox* BuildPageGroup(QWidget* parent);
  // The randomize track bar with its labels.
  QWidget* BuildRandomRow(QWidget* parent);
  // The cell border colour swatch and size.
  QWidget* BuildBorderRow(QWidget* parent);
  // The repeat group: radius, the limit check box `limitText`, the largest
  // and the smallest repeat count (`minCaption` null: no caption beside it).
  QGroupBox* BuildRepeatGroup(const char* title, const char* limitText, const char* minCaption);
  // "Advance Options": the three difference limits with their first values
  // and the randomize row.
  QGroupBox* BuildDifferenceGroup(int shape, int average, int highest);
  // A spin edit with a range.
  QSpinBox* MakeSpin(QWidget* parent, const char* name, int lo, int hi, int value);

  TColor BorderColor() const { return borderColor_; }
  TZorbelApp& App() { return app_; }

 private:
  void LoadMainImageClick();
  void ShowMainImage();
  void DrawColorLevel();
  void liblistClick(QListWidgetItem* item);
  void PhotolistClick();
  void myphotolistClick();
  void ShowInfo(const std::string& file, bool show);
  void AddFilesClick();
  void AddFolderClick();
  void DeleteSelectedClick();
  void ClearAllClick();
  void SaveListClick();
  void LoadListClick();
  void OwnPhotosChanged();
  void Recount();
  void cbmaskChange();
  void cbpatternChange();
  void imgcolorClick();
  void Button2Click();
  void CreateNow();
  void ShowSizeOutputs();
  bool ReadSizeControls();
  TCellShapeChoice ShapeChoice() const;
  std::vector<std::string> CheckedLibraries() const;
  std::vector<std::string> OwnPhotos() const;
  void ReportError(const std::exception& e);
  void RefreshLibraries();

  TZorbelApp& app_;
  TMosaicMode mode_;
  TzbProject07 project_;
  TSizeControls size_;
  TBitmap32 mainImage_;   // the chosen main image, as loaded
  TBitmap32 mainShown_;   // the picture shown in f2img1
  std::string lastMainDialogFile_;
  TMaskCatalogue catalogue_;
  std::vector<std::string> liblisthide_;
  int libraryVersion_ = 0;  // TZorbelApp::LibraryListVersion when listed
  Tlibcfg currentLib_;
  std::int64_t selectedPhotoCount_ = 0;
  TColor borderColor_ = 0xFFFFFF;
  bool createPending_ = false;
  bool built_ = false;  // handlers wait until every control exists

 protected:
  void FinishBuilding();
  // A plain label with a fixed caption, for the option tabs.
  static QLabel* Caption(const char* text) { return new QLabel(QString::fromLatin1(text)); }
};

}  // namespace zb
