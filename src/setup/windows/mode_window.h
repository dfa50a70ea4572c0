// SPDX-License-Identifier: GPL-3.0-or-later
// What the three mode windows (Beginner, Intermediate, Tile mosaic plan)
// share. The window is made of parts, each in its own file pair:
//   the window itself  the main image tab, showing, the one recomputation
//                      and "Apply settings";
//   photo_lists        the photo tab: libraries, own photos, the
//                      information panel and the counts;
//   size_binding       the size tab, the page group and the cell or tile
//                      size fields, bound to the size calculator;
//   pattern_tab        the cell shape and pattern lists, the border colour
//                      and the option rows the option tabs share;
//   create_step        the output tab: the brief, the project folder and
//                      "Create".
// Each mode window builds its tabs from these pieces in its own order and
// adds its option tab; the rules behind them are the core's
// (setup/core/mode_settings, size_calculator).
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "model/mask_catalogue.h"
#include "setup/mode_settings.h"
#include "setup/windows/mode_controls.h"

class QGroupBox;

namespace zb {

class TZorbelShared;
class TPhotoLists;
class TSizeBinding;
class TPatternTab;
class TCreateStep;

// Where a recomputation starts (see TModeWindow::Recompute).
enum class TRecompute { Shape, Size, Cells };

class TModeWindow : public QWidget, public TModeControls {
  Q_OBJECT
 public:
  TModeWindow(TZorbelShared& app, TMosaicMode mode, QWidget* parent = nullptr);
  ~TModeWindow() override;

  TMosaicMode Mode() const { return mode_; }
  TZorbelShared& App() { return app_; }
  // The window's own project object; only Create copies it into the main one.
  TzbProject07& WorkingProject() { return project_; }
  const TSizeControls& SizeControls() const;
  std::int64_t SelectedPhotoCount() const;
  const std::vector<std::string>& LibraryPaths() const;
  TSize MainImageSize() const { return TSize{mainImage_.Width(), mainImage_.Height()}; }
  // The main image file last taken from "Load Main Image" ("" when none).
  const std::string& ChosenMainImage() const { return lastMainDialogFile_; }
  // Handlers wait until every control exists.
  bool Built() const { return built_; }

  // Called by the mode chooser: the project directory field back to the
  // projects folder, the mask list filled, the first mask chosen and the
  // first tab shown.
  void PrepareShow(bool resetFolderAndMask = true);
  // What the mode chooser's button does.
  virtual void ShowFromChooser() { PrepareShow(); }

  // Every figure of the window is computed again here, from the controls as
  // they stand, in this order:
  //   Shape  the chosen mask's pattern list and pictures, the chosen
  //          pattern into the project;
  //   Size   page or wall size, PPI, fit, orientation, pages: the mosaic
  //          size, the page figures and the page preview;
  //   Cells  cell or tile size: the cell figures, the aspect and the cell
  //          count of the chosen pattern.
  // A change starts at its own step. Size always runs Cells after it; the
  // size figures do not depend on the shape, so Shape goes on with Cells.
  void Recompute(TRecompute from);

  // The size calculator's handlers, by the names of the design.
  void cbpsiChange() { Recompute(TRecompute::Size); }
  void ecwChange() { Recompute(TRecompute::Cells); }
  void etilewdChange() { Recompute(TRecompute::Cells); }
  // "Apply settings": every choice of the window into its project object.
  // False when a size field held no number (the message was shown).
  bool btupdateall();
  // The project brief, as showing the "Output" tab writes it.
  void ShowBrief();
  // "Create Photo Mosaic": waits while a render job runs, then creates.
  void sboutputClick();

  // The choices of the window's option controls.
  virtual TModeOptions GatherOptions() = 0;

  TPhotoLists& Photos() { return *photos_; }
  TSizeBinding& Size() { return *size_; }
  TPatternTab& Pattern() { return *pattern_; }
  void ReportError(const std::exception& e);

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

  TColor BorderColor() const;
  void FinishBuilding();
  // A plain label with a fixed caption, for the option tabs.
  static QLabel* Caption(const char* text) { return new QLabel(QString::fromLatin1(text)); }

 private:
  void LoadMainImageClick();
  void ShowMainImage();
  void DrawColorLevel();

  TZorbelShared& app_;
  TMosaicMode mode_;
  TzbProject07 project_;
  TBitmap32 mainImage_;   // the chosen main image, as loaded
  TBitmap32 mainShown_;   // the picture shown in f2img1
  std::string lastMainDialogFile_;
  std::unique_ptr<TPhotoLists> photos_;
  std::unique_ptr<TSizeBinding> size_;
  std::unique_ptr<TPatternTab> pattern_;
  std::unique_ptr<TCreateStep> create_;
  bool built_ = false;
  bool reporting_ = false;  // a message about a field is on the screen
};

}  // namespace zb
