// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/windows/mode_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <filesystem>

#include "gui/windows/gui_support.h"
#include "gui/windows/zorbel_dialogs.h"
#include "gui/windows/zorbel_shared.h"
#include "imaging/image_files.h"
#include "imaging/pixel_ops.h"
#include "imaging/resample.h"
#include "model/project_files.h"
#include "setup/windows/create_step.h"
#include "setup/windows/pattern_tab.h"
#include "setup/windows/photo_lists.h"
#include "setup/windows/size_binding.h"
#include "setup/windows/window_pictures.h"

namespace zb {

namespace fs = std::filesystem;

// The parts are made in the initializer list, before the body creates Tabs, so their constructors
// run while every control pointer is still null and built_ and reporting_ are not yet initialized;
// they must not use any of these. The controls themselves come later, when a derived constructor
// calls the Build functions and ends with FinishBuilding. From then on, changes go through
// Recompute, and btupdateall carries the choices into project_.
TModeWindow::TModeWindow(TZorbelShared& app, TMosaicMode mode, QWidget* parent)
    : QWidget(parent, Qt::Window),
      app_(app),
      mode_(mode),
      photos_(std::make_unique<TPhotoLists>(*this)),
      size_(std::make_unique<TSizeBinding>(*this)),
      pattern_(std::make_unique<TPatternTab>(*this)),
      create_(std::make_unique<TCreateStep>(*this)) {
  Tabs = Named(new QTabWidget(this), "PageControl1");
  Tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(Tabs);
  connect(Tabs, &QTabWidget::currentChanged, this, [this](int index) {
    // QTabWidget also emits this signal when the first tab is added, so built_ holds the brief
    // back during construction. The page is recognized by its object name because its index
    // depends on which tabs a mode window builds.
    if (built_ && Tabs->widget(index) && Tabs->widget(index)->objectName() == "TabOutput") ShowBrief();
  });
}

// Defined here because the header only forward-declares the parts, and unique_ptr needs their
// complete types to delete them. The parts are destroyed before the QWidget base deletes the child
// controls.
TModeWindow::~TModeWindow() = default;

void TModeWindow::FinishBuilding() {
  // Derived constructors call this after their last tab; until then the handlers that test built_
  // do nothing.
  built_ = true;
  CentreOnScreen(*this);
}

const TSizeControls& TModeWindow::SizeControls() const { return size_->Controls(); }
std::int64_t TModeWindow::SelectedPhotoCount() const { return photos_->SelectedPhotoCount(); }
const std::vector<std::string>& TModeWindow::LibraryPaths() const { return photos_->LibraryPaths(); }
TColor TModeWindow::BorderColor() const { return pattern_->BorderColor(); }

// ---------------------------------------------------------------- building

QWidget* TModeWindow::BuildMainImageTab(const char* caption, QSize preview) {
  auto* tab = Named(new QWidget, "TabMainImage");
  QVBoxLayout* v = Column(tab);

  auto* info = new QGroupBox(QStringLiteral("Main Image Info "));
  auto* grid = new QGridLayout(info);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(2);
  lbmainfilename = Named(Label(QStringLiteral("unknown")), "lbmainfilename");
  lbmainsize = Named(Label(QStringLiteral("unknown")), "lbmainsize");
  lbaspect1 = Named(Label(QStringLiteral("unknown")), "lbaspect1");
  grid->addWidget(Label(QStringLiteral("Image Filename")), 0, 0);
  grid->addWidget(lbmainfilename, 0, 1);
  grid->addWidget(Label(QStringLiteral("Image Size (pixels)")), 1, 0);
  grid->addWidget(lbmainsize, 1, 1);
  grid->addWidget(Label(QStringLiteral("Aspect Ratio")), 2, 0);
  grid->addWidget(lbaspect1, 2, 1);
  cbmonomain = Named(new QCheckBox(QStringLiteral("Monochrome")), "cbmonomain");
  grid->addWidget(cbmonomain, 3, 0);
  auto* level = new QVBoxLayout;
  level->addWidget(Label(QStringLiteral("Color Level")));
  Image1 = Picture("Image1", 96, 48);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  level->addWidget(Image1);
  grid->addLayout(level, 0, 2, 3, 1);
  auto* radios = new QHBoxLayout;
  btslrgb = Named(new QRadioButton(QStringLiteral("RGB")), "btslrgb");
  btslr = Named(new QRadioButton(QStringLiteral("R")), "btslr");
  btslg = Named(new QRadioButton(QStringLiteral("G")), "btslg");
  btslb = Named(new QRadioButton(QStringLiteral("B")), "btslb");
  btslrgb->setChecked(true);
  for (QRadioButton* r : {btslrgb, btslr, btslg, btslb}) {
    radios->addWidget(r);
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      // A change of choice emits toggled twice, once for the button going off and once for the one
      // going on; testing `on` draws the chart once.
      if (on && built_) DrawColorLevel();
    });
  }
  grid->addLayout(radios, 3, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  v->addWidget(info);

  auto* panel = Named(new QGroupBox(QStringLiteral("Doble Click to Load Main Image")), "Panel1");
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(2, 2, 2, 2);
  f2img1 = Named(new TClickPicture, "f2img1");
  // The size is fixed because ShowMainImage scales the picture to this label's width and height.
  f2img1->setFixedSize(preview);
  f2img1->setAlignment(Qt::AlignCenter);
  pl->addWidget(f2img1, 0, Qt::AlignCenter);
  v->addWidget(panel, 1);
  btloadmain = Named(new QPushButton(QStringLiteral("Load Main Image")), "btloadmain");
  v->addWidget(btloadmain, 0, Qt::AlignHCenter);

  connect(btloadmain, &QPushButton::clicked, this, &TModeWindow::LoadMainImageClick);
  connect(f2img1, &TClickPicture::DoubleClicked, this, &TModeWindow::LoadMainImageClick);
  // The clicked signal comes from the user's action, not from setChecked in code, so setting the
  // box from the program does not reload the picture.
  connect(cbmonomain, &QCheckBox::clicked, this, [this] {
    if (project_.MainImageLoaded) ShowMainImage();
  });
  Tabs->addTab(tab, QString::fromLatin1(caption));
  return tab;
}

QWidget* TModeWindow::BuildPhotoTab(const char* caption) { return photos_->BuildTab(caption); }
QWidget* TModeWindow::BuildSizeTab(const char* caption) { return size_->BuildSizeTab(caption); }
QGroupBox* TModeWindow::BuildPageGroup(QWidget* parent) { return size_->BuildPageGroup(parent); }
QWidget* TModeWindow::BuildOutputTab(const char* caption) { return create_->BuildOutputTab(caption); }
QWidget* TModeWindow::BuildRandomRow(QWidget* parent) { return pattern_->BuildRandomRow(parent); }
QWidget* TModeWindow::BuildBorderRow(QWidget* parent) { return pattern_->BuildBorderRow(parent); }
QGroupBox* TModeWindow::BuildRepeatGroup(const char* title, const char* limitText, const char* minCaption) {
  return pattern_->BuildRepeatGroup(title, limitText, minCaption);
}
QGroupBox* TModeWindow::BuildDifferenceGroup(int shape, int average, int highest) {
  return pattern_->BuildDifferenceGroup(shape, average, highest);
}
QSpinBox* TModeWindow::MakeSpin(QWidget* parent, const char* name, int lo, int hi, int value) {
  return TPatternTab::MakeSpin(parent, name, lo, hi, value);
}

// The cell tab: the cell (or tile) size, the shape and pattern, and the
// cell counter.
QWidget* TModeWindow::BuildCellTab(const char* caption) {
  auto* tab = Named(new QWidget, "TabCellSize");
  QVBoxLayout* v = Column(tab);
  v->addWidget(size_->BuildCellSizeGroup());
  v->addLayout(pattern_->BuildShapeRow());
  // In Tile mode the counter is never built, so the controls it would make keep their null
  // pointers.
  if (mode_ != TMosaicMode::Tile) v->addWidget(size_->BuildCellCounter());
  v->addStretch(1);
  Tabs->addTab(tab, QString::fromLatin1(caption));
  return tab;
}

// ---------------------------------------------------------------- showing

void TModeWindow::PrepareShow(bool resetFolderAndMask) {
  // The libraries on disk now: one made from the command line or another
  // program while this one runs is listed too.
  photos_->RefreshLibraries();
  show();
  raise();
  activateWindow();
  if (resetFolderAndMask) {
    // A failure to get the projects folder is reported here and goes no further, so the masks are
    // still listed and the figures still computed.
    try {
      Eprjdir->setText(TextOf(ProjectsRoot()) + "/");
    } catch (const std::exception& e) {
      ReportError(e);
    }
    if (pattern_->ListMasks()) {
      // Called directly rather than through Recompute(TRecompute::Shape), which would also run the
      // cell step; the Size recomputation at the end runs that step anyway.
      pattern_->ShapeStep(true);
      Tabs->setCurrentIndex(0);
    }
  }
  // Every figure from the controls as they stand, as if the user had chosen
  // each current value again.
  Recompute(TRecompute::Size);
}

void TModeWindow::Recompute(TRecompute from) {
  // A message box about a field takes the focus from it, which finishes its
  // editing once more: the same fault is not reported twice.
  if (reporting_) return;
  switch (from) {
    case TRecompute::Shape:
      // With no masks there is no shape to work from, and the cell step is skipped too.
      if (cbmask->count() == 0) return;
      pattern_->ShapeStep(true);
      size_->RecomputeCellStep();
      return;
    case TRecompute::Size:
      size_->RecomputeSizeStep();  // runs the cell step after it
      return;
    case TRecompute::Cells:
      size_->RecomputeCellStep();
      return;
  }
}

// ---------------------------------------------------------------- main image

void TModeWindow::LoadMainImageClick() {
  // Cancelling the dialog skips only the loading: a main image taken earlier is still shown again
  // from its file, and the figures are still recomputed.
  const QString file = app_.Dialogs->OpenFile(this, QStringLiteral("Load Main Image"), QString(), PictureFilter());
  if (!file.isEmpty() && fs::is_regular_file(PathOf(file))) {
    // Only a picture that loads is taken; the earlier choice stays otherwise.
    TBitmap32 picture;
    try {
      // The file type is checked before decoding, and both this and an empty result throw into the
      // handler below, which returns before any project field has changed. The decoded picture
      // serves only as a test; ShowMainImage loads the file again.
      if (DetectImageFileType(PathOf(file)) == iftOther)
        throw std::runtime_error(NotAPictureText(file.toStdString()));
      LoadImageFile32(picture, PathOf(file));
      if (picture.Empty()) throw std::runtime_error(NotAPictureText(file.toStdString()));
    } catch (const std::exception& e) {
      app_.Dialogs->ShowMessage(this, TextOf(std::string(e.what())), QStringLiteral("Caution"));
      return;
    }
    lastMainDialogFile_ = file.toStdString();
    project_.OrgMainimageFilename = lastMainDialogFile_;
    project_.MainimageFilename = lastMainDialogFile_;
    project_.MainImageLoaded = 1;
    project_.MonochromeMain = cbmonomain->isChecked() ? 1 : 0;
  }
  if (project_.MainImageLoaded) ShowMainImage();
  // Comes after ShowMainImage, which replaces mainImage_, the source of MainImageSize().
  Recompute(TRecompute::Size);
}

void TModeWindow::ShowMainImage() {
  try {
    TBitmap32 picture;
    LoadImageFile32(picture, project_.MainimageFilename);
    if (picture.Empty()) return;
    // The picture is loaded into a local and moved only on success, so a failed load leaves the
    // previous image, preview and labels in place.
    mainImage_ = std::move(picture);
  } catch (const std::exception& e) {
    ReportError(e);
    return;
  }
  // Works on a copy, so greying and scaling affect only the preview: mainImage_ keeps its colours
  // and its full size, which the size and aspect labels report.
  TBitmap32 shown = mainImage_;
  if (cbmonomain->isChecked()) MakeGrey(shown, shown);
  FitIntoRect(shown, mainShown_, TRect{0, 0, f2img1->width(), f2img1->height()});
  f2img1->setPixmap(PixmapOf(mainShown_));
  lbmainfilename->setText(TextOf(fs::path(project_.MainimageFilename).filename()));
  lbmainsize->setText(TextOf(MainImageSizeText(MainImageSize())));
  lbaspect1->setText(TextOf(MainImageAspectText(MainImageSize())));
  // Has to follow FitIntoRect, since the chart is drawn from mainShown_; with Monochrome ticked it
  // therefore shows the levels of the grey picture.
  DrawColorLevel();
}

void TModeWindow::DrawColorLevel() {
  // Nothing has been shown yet, for example when a channel is chosen before a main image is
  // loaded.
  if (mainShown_.Empty()) return;
  // 0 stands for all three channels together, and 1, 2 and 3 for red, green and blue.
  const int channel = btslr->isChecked() ? 1 : btslg->isChecked() ? 2 : btslb->isChecked() ? 3 : 0;
  TBitmap32 square;
  // Resampling to a fixed 256 by 256 gives the chart the same number of pixels whatever the shape
  // of the preview.
  Resize32(mainShown_, square, 256, 256);
  TBitmap32 chart;
  ColorLevelChart(square, chart, channel);
  Image1->setPixmap(PixmapOf(chart));
}

// ---------------------------------------------------------------- apply and create

bool TModeWindow::btupdateall() {
  TModeOptions options = GatherOptions();
  std::error_code ec;
  // The chosen file may have been moved or deleted since it was loaded; an empty name is then
  // passed on in its place. The error code keeps the test from throwing.
  const std::string main = !lastMainDialogFile_.empty() && fs::is_regular_file(lastMainDialogFile_, ec)
                               ? lastMainDialogFile_
                               : std::string();
  // Must come before ApplySettings, which works from size_->Controls() and not from the widgets.
  size_->ReadControls();
  // Made as large as the preview label, so the drawn page fits it without scaling.
  TBitmap32 preview(imgPGPV->width(), imgPGPV->height());
  try {
    ApplySettings(mode_, project_, size_->Controls(), options, main, MainImageSize(), pattern_->ShapeChoice(),
                  &preview);
    imgPGPV->setPixmap(PixmapOf(preview));
  } catch (const std::exception& e) {
    // The size outputs are refreshed on failure as well, before the message appears, while the
    // preview label keeps its earlier picture if ApplySettings threw.
    size_->ShowOutputs();
    ReportError(e);
    return false;
  }
  // The border is written back from the options once ApplySettings has run, so the control agrees
  // with them; the test allows for a window that has no border control.
  if (ebs) ebs->setValue(options.Border);
  size_->ShowOutputs();
  return true;
}

void TModeWindow::ShowBrief() { create_->ShowBrief(); }

void TModeWindow::sboutputClick() { create_->sboutputClick(); }

void TModeWindow::ReportError(const std::exception& e) {
  // The earlier value is restored rather than set to false, so an error reported while another
  // message is open does not lift the block early: the inner call puts back true, and only the
  // outermost one returns it to false. While the flag is set, Recompute does nothing.
  const bool was = reporting_;
  reporting_ = true;
  app_.Dialogs->ShowMessage(this, TextOf(std::string(e.what())), QStringLiteral("Error"));
  reporting_ = was;
}

}  // namespace zb
