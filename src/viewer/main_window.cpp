/*
 * Builds the main window and turns its buttons, menus, scroll bars and mouse events into calls on
 * the engine, the cell tools and the dialogs reached through app_. The picture takes two steps to
 * the screen: RefreshView copies the visible canvas part into ViewBuffer, and the timer keeps
 * repainting that copy with the cell outlines on top. View holds the origin that the scroll bars,
 * the pan and the cell tools share; a surface point plus this origin is a mosaic point. Clicks
 * with a cell tool are skipped while a render job runs, and opening a project waits for its end.
 * Unsaved cell edits are offered for saving before a project is replaced or the window closes.
 */
#include "viewer/main_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/gui_support.h"
#include "gui/toolbar_pictures.h"
#include "gui/zorbel_dialogs.h"
#include "imaging/image_files.h"
#include "model/project_files.h"
#include "viewer/make_library_window.h"
#include "viewer/core/project_commands.h"
#include "viewer/mosaic_view.h"

namespace fs = std::filesystem;

namespace zb {

namespace {

const QString kProjectFilter = QStringLiteral("Zorbel8 Project file (*.zb8)");

// Placed by fixed coordinates like the buttons, since Panel1 has no layout; the parent widget owns
// the line.
QFrame* Separator(QWidget* parent, int x) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(x, 10, 4, 53);
  return line;
}

}  // namespace

TForm1::TForm1(TZorbelShared& app, QWidget* parent) : QMainWindow(parent), app_(app) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kApplicationTitle));
  // Read once at the start; OpenHomePage and OpenSupportForum take their addresses from this copy.
  settings_ = ReadInstallSettings(app_.ProgramDir);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  setCentralWidget(central);
  // These two calls create Panel1 and panelback, so they must come before the column takes the
  // widgets in.
  BuildToolBar();
  BuildWorkArea();
  column->addWidget(Panel1);
  // The stretch of 1 gives the work area all the height that the fixed tool bar leaves.
  column->addWidget(panelback, 1);
  BuildMenus();
  BuildStatusBar();

  interfacetimer = new QTimer(this);
  interfacetimer->setObjectName(QStringLiteral("interfacetimer"));
  // Ten ticks a second, so a change of the outline pen, due every 500 ms, shows about 100 ms late
  // at most while the event loop is free.
  interfacetimer->setInterval(100);
  connect(interfacetimer, &QTimer::timeout, this, &TForm1::interfacetimerTimer);
  interfacetimer->start();

  resize(870, 640);
  CentreOnScreen(*this);
}

TForm1::~TForm1() = default;

// Makes one button of the tool bar at a fixed x. Panel1 must exist already. Buttons are 57 wide,
// so neighbours in a group stand 57 apart (8, 65, 122, 179); a new button means moving all that
// follow it.
QToolButton* TForm1::ToolButton(const char* name, const char* caption, int x, int picture) {
  auto* b = MakeNamed<QToolButton>(Panel1, name, x, 8, 57, 57);
  b->setText(QString::fromLatin1(caption));
  b->setIcon(ToolbarPicture(TToolbarPicture(picture)));
  b->setIconSize(QSize(32, 32));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);  // flat
  QFont small = b->font();
  small.setPixelSize(10);  // the longest caption fits the button
  b->setFont(small);
  return b;
}

void TForm1::BuildToolBar() {
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(73);
  using P = TToolbarPicture;
  SpeedButton1 = ToolButton("SpeedButton1", "New", 8, int(P::New));
  SpeedButton3 = ToolButton("SpeedButton3", "Load", 65, int(P::Load));
  SpeedButton4 = ToolButton("SpeedButton4", "Save", 122, int(P::Save));
  SpeedButton5 = ToolButton("SpeedButton5", "Save .bmp", 179, int(P::SaveBitmap));
  Separator(Panel1, 241);
  sboverview = ToolButton("sboverview", "Overview", 250, int(P::Overview));
  SpeedButton2 = ToolButton("SpeedButton2", "Show Files", 307, int(P::ShowFiles));
  Separator(Panel1, 369);
  btseltile = ToolButton("btseltile", "Cell Info", 378, int(P::CellInfo));
  btfastcg = ToolButton("btfastcg", "Change ", 435, int(P::ChangeCell));
  btcgtile = ToolButton("btcgtile", "Pick Cell", 492, int(P::PickCell));
  Separator(Panel1, 554);
  sbtool = ToolButton("sbtool", "ToolBox", 563, int(P::ToolBox));
  sbhelp = ToolButton("sbhelp", "Help Info", 620, int(P::Help));

  // The exclusive group keeps one of the three cell tools down at a time, which ToolButtonClick
  // relies on when it reads the mode back from the buttons.
  ToolGroup = new QButtonGroup(this);
  ToolGroup->setExclusive(true);
  for (QToolButton* b : {btseltile, btfastcg, btcgtile}) {
    b->setCheckable(true);
    ToolGroup->addButton(b);
    connect(b, &QToolButton::clicked, this, &TForm1::ToolButtonClick);
  }
  // Agrees with the initial ToolMode of TViewState, so the slot need not run here; setChecked does
  // not emit clicked.
  btseltile->setChecked(true);

  connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
  connect(SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
  connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
  connect(sboverview, &QToolButton::clicked, this, &TForm1::sboverviewClick);
  connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
  connect(sbtool, &QToolButton::clicked, this, &TForm1::sbtoolClick);
  connect(sbhelp, &QToolButton::clicked, this, &TForm1::sbhelpClick);
}

void TForm1::BuildWorkArea() {
  panelback = new QWidget(this);
  panelback->setObjectName(QStringLiteral("panelback"));
  panelback->setAutoFillBackground(true);
  QPalette pal = panelback->palette();
  pal.setColor(QPalette::Window, Qt::white);
  panelback->setPalette(pal);

  auto* grid = new QGridLayout(panelback);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  Workpanel = MakeNamed<QWidget>(panelback, "Workpanel");
  auto* fill = new QVBoxLayout(Workpanel);
  fill->setContentsMargins(0, 0, 0, 0);
  dd1 = new TMosaicView(Workpanel);
  dd1->setObjectName(QStringLiteral("dd1"));
  fill->addWidget(dd1);
  MMVScroll = MakeNamed<QScrollBar>(panelback, "MMVScroll");
  MMVScroll->setOrientation(Qt::Vertical);
  MMHScroll = MakeNamed<QScrollBar>(panelback, "MMHScroll");
  MMHScroll->setOrientation(Qt::Horizontal);
  // Both bars stay without travel until ResetScrollBars gives them the size of a canvas.
  for (QScrollBar* bar : {MMHScroll, MMVScroll}) {
    bar->setRange(0, 0);
    bar->setSingleStep(1);
    bar->setPageStep(0);
  }
  grid->addWidget(Workpanel, 0, 0);
  grid->addWidget(MMVScroll, 0, 1);
  grid->addWidget(MMHScroll, 1, 0);

  // valueChanged also comes when code moves a bar, not just the user. Code that must not cause a
  // redraw has to block the bar's signals, as ResetScrollBars does.
  connect(MMHScroll, &QScrollBar::valueChanged, this, &TForm1::MMHScrollChange);
  connect(MMVScroll, &QScrollBar::valueChanged, this, &TForm1::MMVScrollChange);
  // The view hands over plain surface coordinates; the origin is added later, in the cell tool
  // methods. The callbacks hold this window's pointer, which is valid because the view is a
  // descendant of the window.
  dd1->OnMouseDown = [this](Qt::MouseButton b, int x, int y) { dd1MouseDown(b, x, y); };
  dd1->OnMouseMove = [this](int x, int y) { dd1MouseMove(x, y); };
  dd1->OnMouseUp = [this](Qt::MouseButton b, int x, int y) { dd1MouseUp(b, x, y); };
  dd1->OnResized = [this] { FormResize(); };
}

void TForm1::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  // Adds one menu entry, names its action and connects it. The slots take no argument, so the
  // checked flag that triggered carries is dropped.
  auto item = [this](QMenu* menu, const char* name, const char* text, void (TForm1::*slot)()) {
    QAction* a = menu->addAction(QString::fromLatin1(text));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  MosaicProjects1 = bar->addMenu(QStringLiteral("Mosaic Projects    "));
  MosaicProjects1->setObjectName(QStringLiteral("MosaicProjects1"));
  NewProject1 = item(MosaicProjects1, "NewProject1", "New Project", &TForm1::NewProject1Click);
  OpenProject1 = item(MosaicProjects1, "OpenProject1", "Open Project", &TForm1::OpenProject1Click);
  SaveProject1 = item(MosaicProjects1, "SaveProject1", "Save Project", &TForm1::SaveProject1Click);
  MosaicProjects1->addSeparator();
  SavePictureAs1 = item(MosaicProjects1, "SavePictureAs1", "Save Picture As", &TForm1::SavePictureAs1Click);
  ExportWebMosaic1 = item(MosaicProjects1, "ExportWebMosaic1", "Export Web Mosaic", &TForm1::ExportWebMosaic1Click);
  // The helper reads its text as Latin-1, which has no such character, so the caption is set again
  // from a Unicode literal.
  ExportWebMosaic1->setText(QStringLiteral("Export Web Mosaic\u2026"));  // with the ellipsis
  MosaicProjects1->addSeparator();
  Exit1 = item(MosaicProjects1, "Exit1", "Exit", &TForm1::Exit1Click);

  Tools1 = bar->addMenu(QStringLiteral("Tools      "));
  Tools1->setObjectName(QStringLiteral("Tools1"));
  Overview1 = item(Tools1, "Overview1", "Overview", &TForm1::Overview1Click);
  CellPicker1 = item(Tools1, "CellPicker1", "Cell Picker", &TForm1::CellPicker1Click);
  ChangeCellFastMode1 = item(Tools1, "ChangeCellFastMode1", "Change Cell - Fast Mode", &TForm1::ChangeCellFastMode1Click);
  ChangeCellNormalMode1 =
      item(Tools1, "ChangeCellNormalMode1", "Change Cell - Normal Mode", &TForm1::ChangeCellNormalMode1Click);
  MakePhotoLibrary1 = item(Tools1, "MakePhotoLibrary1", "Make Photo Library", &TForm1::ShowMakeLibrary);
  Tools1->addSeparator();
  ImagePreprocessTools1 =
      item(Tools1, "ImagePreprocessTools1", "Image Preprocess Tools", &TForm1::ImagePreprocessTools1Click);

  Help1 = bar->addMenu(QStringLiteral("Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  ZorbelHelp1 = item(Help1, "ZorbelHelp1", "Zorbel Help", &TForm1::ZorbelHelp1Click);
  QNImageToolsHelp1 = item(Help1, "QNImageToolsHelp1", "QN Image Tools Help", &TForm1::QNImageToolsHelp1Click);
  Help1->addSeparator();
  ZorbelHomePage1 = item(Help1, "ZorbelHomePage1", "Zorbel Home Page", &TForm1::ZorbelHomePage1Click);
  ZorbelSupportForum1 =
      item(Help1, "ZorbelSupportForum1", "Zorbel Support Forum", &TForm1::ZorbelSupportForum1Click);
  Help1->addSeparator();
  About1 = item(Help1, "About1", "About", &TForm1::About1Click);
}

void TForm1::BuildStatusBar() {
  STbar = new QStatusBar(this);
  STbar->setObjectName(QStringLiteral("STbar"));
  STbar->setSizeGripEnabled(true);
  auto* panels = new QWidget(STbar);
  auto* row = new QHBoxLayout(panels);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const int widths[4] = {200, 200, 150, 50};
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(panels);
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // The first three panels keep their widths; the last has only a minimum and, through its
    // stretch of 1, takes the rest of the bar, leaving room for long texts.
    if (i < 3)
      label->setFixedWidth(widths[i]);
    else
      label->setMinimumWidth(widths[i]);
    row->addWidget(label, i == 3 ? 1 : 0);
    StatusPanels[i] = label;
  }
  STbar->addWidget(panels, 1);
  setStatusBar(STbar);
}

// Runs a command and shows a std::exception as an error message, so that it does not escape into
// Qt's event loop. Whatever the command changed before it threw stays changed, and the caller goes
// on as after a success. Exceptions of other types pass through.
template <typename F>
void TForm1::Guarded(F&& command) {
  try {
    command();
  } catch (const std::exception& e) {
    app_.Dialogs->ShowMessage(this, QString::fromLocal8Bit(e.what()), QStringLiteral("Error"));
  }
}

TSize TForm1::PanelSize() const { return TSize{Workpanel->width(), Workpanel->height()}; }

TSize TForm1::CanvasSize() const {
  return TSize{app_.Engine.MosaicCanvas.Width(), app_.Engine.MosaicCanvas.Height()};
}

void TForm1::SetStatusText(int panel, const QString& text) {
  // A panel number outside 0..3 is ignored here, and StatusText answers it with an empty string.
  if (panel >= 0 && panel < 4) StatusPanels[panel]->setText(text);
}

QString TForm1::StatusText(int panel) const {
  return panel >= 0 && panel < 4 ? StatusPanels[panel]->text() : QString();
}

// ---- the view

void TForm1::RefreshView(bool canvasChanged) {
  // Copies the visible canvas part to the screen and keeps it in ViewBuffer. It must run after the
  // canvas or the origin changes, because the timer paints the buffer and never looks at the
  // canvas. Without canvas pixels it returns at once and the old buffer and VisibleRect remain.
  const TBitmap32& canvas = app_.Engine.MosaicCanvas;
  if (std::int64_t(canvas.Width()) * canvas.Height() <= 0) return;
  TRect visible = VisibleCanvasRect(View, PanelSize(), CanvasSize());
  // An origin left beyond a canvas that became smaller shows nothing.
  visible.Left = std::clamp(visible.Left, 0, canvas.Width());
  visible.Top = std::clamp(visible.Top, 0, canvas.Height());
  // Makes the rectangle empty instead of reversed. Origin 600 on a canvas 500 wide arrives as Left
  // 600, Right 500; Left is clamped to 500 and Right stays 500.
  visible.Right = std::max(visible.Right, visible.Left);
  visible.Bottom = std::max(visible.Bottom, visible.Top);
  ViewBuffer = ToScreenImage(canvas, visible);
  View.VisibleRect = visible;
  dd1->Fill(Qt::black);
  dd1->DrawImage(0, 0, ViewBuffer);
  dd1->Flip();
  // Sent last, when View.VisibleRect and the buffer already describe the new state. The scroll and
  // pan paths pass false, as they move the view without touching the canvas.
  emit app_.ViewShown(canvasChanged);
}

void TForm1::ClampViewOrigin() { zb::ClampViewOrigin(View, PanelSize(), CanvasSize()); }

// Puts the view back at the top-left for a canvas of the given size. The ranges run to the full
// canvas size, not to the size less the panel: with canvas 1000 and panel 800 the bar reaches 1000
// while the clamp holds the origin at 200.
void TForm1::ResetScrollBars(int canvasWidth, int canvasHeight) {
  View.ViewOriginX = View.ViewOriginY = 0;
  for (auto [bar, max] : {std::pair{MMHScroll, canvasWidth}, std::pair{MMVScroll, canvasHeight}}) {
    // Without the blocker, setRange and setValue could run the scroll handlers and redraw in the
    // middle of the reset. It ends with each pass of the loop.
    const QSignalBlocker block(bar);
    bar->setRange(0, std::max(max, 0));
    bar->setValue(0);
  }
}

// Repaints the kept picture and puts the outlines over it. They are never drawn into ViewBuffer,
// so an outline that is gone vanishes at the next tick with no new copy of the canvas.
void TForm1::interfacetimerTimer() {
  if (View.Closing) return;
  dd1->Fill(Qt::white);
  dd1->DrawImage(0, 0, ViewBuffer);
  // The pen follows the clock and not a count of ticks, so late or lost ticks do not shift the
  // blinking.
  const TOutlinePen pen = OutlinePenAt(QDateTime::currentMSecsSinceEpoch());
  for (const TCellOutline& o : CellOutlines(app_.Engine.Project, View, isActiveWindow()))
    dd1->DrawOutline(o.Rect, QColor::fromRgb(o.Color), pen);
  dd1->Flip();
}

void TForm1::MMHScrollChange() {
  // The bar's value may lie past the last useful origin; only the origin is clamped, and the bar
  // stays where it was put.
  HorizontalScrolled(View, MMHScroll->value(), PanelSize().Width, CanvasSize().Width);
  RefreshView(false);
}

void TForm1::MMVScrollChange() {
  VerticalScrolled(View, MMVScroll->value(), PanelSize().Height, CanvasSize().Height);
  RefreshView(false);
}

// Uses the vertical scroll handler for a new size: it reads the origin from the bar again, clamps
// it to the new height and redraws, which also fills a widened surface.
void TForm1::FormResize() {
  if (View.Closing) return;
  MMVScrollChange();
}

void TForm1::dd1MouseDown(Qt::MouseButton, int x, int y) { PressView(View, x, y); }

void TForm1::dd1MouseMove(int x, int y) { HoverCell(x, y); }

// Ends a drag or applies the chosen tool. The right button only pans, measured from the press that
// dd1MouseDown saved; every other button goes on to the tool.
void TForm1::dd1MouseUp(Qt::MouseButton button, int x, int y) {
  if (button == Qt::RightButton) {
    PanView(View, x, y, PanelSize(), CanvasSize());
    // Moving a bar runs its handler, which takes over the same, already clamped value. Each
    // handler writes only its own coordinate, so the panned Y survives the first call. A bar whose
    // value does not change sends no signal, hence the RefreshView that follows.
    MMHScroll->setValue(View.ViewOriginX);
    MMVScroll->setValue(View.ViewOriginY);
    RefreshView(false);
    return;
  }
  RefreshView();
  // The layers and the canvas belong to a running job until it ends.
  if (!app_.Engine.Running) {
    switch (View.ToolMode) {
      case TToolMode::CellInfo:
        ShowCellInfo(x, y);
        break;
      case TToolMode::ChangeFast:
        // The change comes before the info, so the status bar tells about the photo the cell has
        // now.
        ChangeCellFast(x, y);
        ShowCellInfo(x, y);
        break;
      case TToolMode::PickCell:
        OpenCellPicker(x, y);
        ShowCellInfo(x, y);
        break;
    }
  }
  // Drawn once more, since the tool may have changed canvas pixels that ViewBuffer does not hold
  // yet.
  RefreshView();
}

// ---- the cell tools: surface points become mosaic points

void TForm1::HoverCell(int x, int y) { app_.CellTools.HoverCell(View.ViewOriginX + x, View.ViewOriginY + y); }

// With origin 200, surface x 30 asks for mosaic x 230. When the tool returns nothing, the status
// bar keeps its texts.
void TForm1::ShowCellInfo(int x, int y) {
  Guarded([&] {
    if (const auto t = app_.CellTools.ShowCellInfo(View.ViewOriginX + x, View.ViewOriginY + y)) ShowStatusTexts(*t);
  });
}

// Redraws only when a cell was really changed; an exception skips the redraw and is shown by
// Guarded.
void TForm1::ChangeCellFast(int x, int y) {
  Guarded([&] {
    if (app_.CellTools.ChangeCellFast(View.ViewOriginX + x, View.ViewOriginY + y)) RefreshView();
  });
}

void TForm1::OpenCellPicker(int x, int y) {
  app_.OpenCellPicker(View.ViewOriginX + x, View.ViewOriginY + y);
}

void TForm1::ShowStatusTexts(const TStatusTexts& texts) {
  for (int p = 0; p < 4; ++p)
    if (texts.Panels[std::size_t(p)]) SetStatusText(p, QString::fromLocal8Bit(*texts.Panels[std::size_t(p)]));
}

// Offers to save the cell edits, and asks nothing when there are none or the project folder does
// not exist. The answer does not reach the caller: after a no, or a save that failed with a
// message, the caller goes on all the same, so this cannot be used to cancel.
void TForm1::AskToSaveCellEdits() {
  if (!app_.CellTools.HasUnsavedEdits() || !FolderExists(app_.Engine.Project.Projectpath)) return;
  if (app_.Dialogs->AskYesNo(this, QStringLiteral("Save changes to current project?"), QStringLiteral("Caution")))
    SaveProjectNow();
}

// Reads the mode from the buttons and not from the sender, so SelectTool can call it too. The
// button group is exclusive, so one of the tests holds.
void TForm1::ToolButtonClick() {
  if (btseltile->isChecked()) View.ToolMode = TToolMode::CellInfo;
  if (btfastcg->isChecked()) View.ToolMode = TToolMode::ChangeFast;
  if (btcgtile->isChecked()) View.ToolMode = TToolMode::PickCell;
}

void TForm1::SelectTool(TToolMode mode) {
  QToolButton* b = mode == TToolMode::CellInfo ? btseltile : mode == TToolMode::ChangeFast ? btfastcg : btcgtile;
  // setChecked sends no clicked signal, so the slot has to be called by hand or View.ToolMode
  // would keep the old tool.
  b->setChecked(true);
  ToolButtonClick();
}

// ---- commands

void TForm1::NewProject() {
  // This question comes first, so that a no leaves the project alone without asking about its
  // edits.
  if (!app_.Dialogs->AskYesNo(this, QStringLiteral("Start New Mosaic Project?"), QStringLiteral("Confirm")))
    return;
  AskToSaveCellEdits();
  ShowModeChooser();
}

void TForm1::ShowModeChooser() { app_.ShowModeChooser(); }

// Opens a project with the version check on. If ProjectsRoot throws, the start folder stays empty
// and the dialog still opens after the message.
void TForm1::LoadProjectDialog() {
  QString start;
  try {
    start = FromPath(ProjectsRoot()) + QLatin1Char('/');
  } catch (const std::exception& e) {
    // No projects folder: say why before the dialog opens elsewhere.
    app_.Dialogs->ShowMessage(this, QString::fromLocal8Bit(e.what()), QStringLiteral("Caution"));
  }
  const QString file = app_.Dialogs->OpenFile(this, QStringLiteral("Load"), start, kProjectFilter);
  if (!file.isEmpty()) OpenProject(ToPath(file), true);
  RefreshView();
}

// Differs from LoadProjectDialog in two ways: it starts from the fixed projects folder beside the
// program, without calling ProjectsRoot, and it opens the file with the version check off.
void TForm1::OpenProjectDialog() {
  const QString start = FromPath(app_.ProgramDir / "projects");
  const QString file = app_.Dialogs->OpenFile(this, QStringLiteral("Open Project"), start, kProjectFilter);
  if (!file.isEmpty()) OpenProject(ToPath(file), false);
  RefreshView();
}

// Asks about unsaved edits at once, even when the opening itself has to wait. The waiting command
// captures the path by value, because the caller's path may be gone by the time it runs.
bool TForm1::OpenProject(const fs::path& file, bool checkVersion) {
  AskToSaveCellEdits();
  if (app_.Engine.Running) {
    // The running job keeps its project; this one is opened when it ends.
    app_.WhenIdle([this, file, checkVersion] { OpenProjectNow(file, checkVersion); });
    // True means here that the project is queued, not opened; a later failure is told only by the
    // message of OpenProjectNow.
    return true;
  }
  return OpenProjectNow(file, checkVersion);
}

// Loads the file into the engine and asks for a render. On failure the status texts stay and the
// engine's message is shown.
bool TForm1::OpenProjectNow(const fs::path& file, bool checkVersion) {
  const TOpenProjectResult r = OpenProjectFile(app_.Engine, file, checkVersion);
  if (r.Ok()) {
    for (int p = 0; p < 4; ++p) SetStatusText(p, QString());  // nothing of the last project stays
    app_.RequestRender();
    return true;
  }
  app_.Dialogs->ShowMessage(this, QString::fromLocal8Bit(r.Message), QStringLiteral("Error"));
  return false;
}

// Asks even without cell edits, unlike AskToSaveCellEdits, because saving also writes the
// project's own files. Without a project folder it does nothing.
void TForm1::SaveProjectAsked() {
  if (!FolderExists(app_.Engine.Project.Projectpath)) return;
  if (app_.Dialogs->AskYesNo(this, QStringLiteral("Save changes to current project?"), QStringLiteral("Caution")))
    SaveProjectNow();
}

// A failed save ends in a message and a normal return, so callers do not learn of it.
void TForm1::SaveProjectNow() {
  Guarded([this] { app_.CellTools.SaveProject(); });
}

void TForm1::SavePicture() { SaveMosaicPicture(this, app_); }

void TForm1::ShowOverview() { app_.ShowOverview(); }

void TForm1::ShowFiles() {
  if (FolderExists(app_.Engine.Project.Projectpath))
    app_.Dialogs->ShowFolder(this, QString::fromLocal8Bit(app_.Engine.Project.Projectpath));
}

void TForm1::OpenToolBox() {
  const fs::path folder = app_.ProgramDir / "toolkit";
  if (FolderExists(folder)) app_.Dialogs->ShowFolder(this, FromPath(folder));
}

void TForm1::OpenHelp() {
  const fs::path file = app_.ProgramDir / "zb8help.pdf";
  std::error_code ec;
  // With the error code this test gives false instead of throwing when the path cannot be read, so
  // a missing and an unreadable file lead to the same message.
  if (fs::is_regular_file(file, ec))
    app_.Dialogs->ShowDocument(this, FromPath(file));
  else
    app_.Dialogs->ShowMessage(this, QStringLiteral("zb8help.pdf file is missing."), QStringLiteral("Caution"));
}

void TForm1::OpenToolHelp() {
  const fs::path file = app_.ProgramDir / "toolhelp.txt";
  std::error_code ec;
  // The same test as in OpenHelp, for the text file of the image tools.
  if (fs::is_regular_file(file, ec))
    app_.Dialogs->ShowDocument(this, FromPath(file));
  else
    app_.Dialogs->ShowMessage(this, QStringLiteral("Toolhelp.txt file is missing."), QStringLiteral("Caution"));
}

void TForm1::OpenHomePage() { app_.Dialogs->ShowWebPage(this, QString::fromStdString(settings_.HomePage)); }

void TForm1::OpenSupportForum() {
  app_.Dialogs->ShowWebPage(this, QString::fromStdString(settings_.SupportForum));
}

void TForm1::ShowAbout() { app_.ShowAbout(); }

void TForm1::ShowMakeLibrary() {
  // Made at the first use and kept, so later calls raise the same window. This window is its
  // parent and deletes it.
  if (!makeLibrary_) makeLibrary_ = new TfMakeLibrary(app_, this);
  ShowAndRaise(*makeLibrary_);
}

// ---- window events

void TForm1::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Qt sends a show event each time the window is shown again, so the flag limits the folder call
  // to the first.
  if (shownOnce_) return;
  shownOnce_ = true;
  try {
    // The returned path is not used; a failure here must not stop the window from appearing.
    ProjectsRoot();
  } catch (const std::exception&) {
    // Met again, with a message, when a command needs the folder.
  }
}

void TForm1::closeEvent(QCloseEvent* e) {
  // The question comes while the window still works normally. Closing is set next, so that a tick
  // or resize arriving afterwards draws nothing, and then the timer stops. The event is not
  // refused here, whatever the answer.
  AskToSaveCellEdits();
  View.Closing = true;
  interfacetimer->stop();
  QMainWindow::closeEvent(e);
}

}  // namespace zb
