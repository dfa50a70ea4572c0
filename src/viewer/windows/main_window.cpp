// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/windows/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QToolTip>
#include <QUrl>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "gui/windows/gui_support.h"
#include "gui/windows/zorbel_dialogs.h"
#include "imaging/image_files.h"
#include "model/project_files.h"
#include "viewer/windows/main_window_menus.h"
#include "viewer/windows/main_window_status.h"
#include "viewer/project_commands.h"
#include "viewer/windows/mosaic_view.h"

namespace fs = std::filesystem;

namespace zb {

// Turns mouse, wheel, key and scroll bar input into changes of one shared View, then shows the
// part of the mosaic canvas that View describes. A change of zoom or origin is followed by
// UpdateScrollBars, which brings the bars in line without triggering them, and by RefreshView,
// which draws into viewPicture_ and wraps it as ViewBuffer. The timer paints ViewBuffer again with
// the cell outlines and leaves the canvas alone. Cell commands turn surface points into canvas
// points first and then act through app_.CellTools, whose changed areas reach the screen with the
// next RefreshView. Closing, recent projects and dropped files are handled here too.
TForm1::TForm1(TZorbelShared& app, QWidget* parent) : QMainWindow(parent), app_(app) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kApplicationTitle));
  settings_ = ReadInstallSettings(app_.ProgramDir);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  setCentralWidget(central);
  // Panel1 and panelback go into the column below, so the tool bar and the work area have to be
  // built before the addWidget lines.
  BuildMainToolBar(*this);
  BuildWorkArea();
  column->addWidget(Panel1);
  column->addWidget(panelback, 1);
  BuildMainMenus(*this);
  BuildMainStatusBar(*this);

  interfacetimer = new QTimer(this);
  interfacetimer->setObjectName(QStringLiteral("interfacetimer"));
  interfacetimer->setInterval(100);
  connect(interfacetimer, &QTimer::timeout, this, &TForm1::interfacetimerTimer);
  interfacetimer->start();

  setAcceptDrops(true);
  // Both the recent list and the window place are read from SettingsFile, so it is set first.
  // FillRecentMenu and UpdateEditCommands work on menu items and therefore need the menus built
  // above.
  SettingsFile = UserSettingsFile();
  Recent = TRecentProjects::Load(SettingsFile);
  FillRecentMenu();
  RestoreWindowPlace();
  UpdateEditCommands();
}

TForm1::~TForm1() = default;

void TForm1::BuildWorkArea() {
  panelback = new QWidget(this);
  panelback->setObjectName(QStringLiteral("panelback"));
  // Without auto fill a plain child widget does not paint its own Window colour, and the white set
  // below would not show.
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
  // An empty range keeps both bars at 0 until UpdateScrollBars knows a canvas to scroll over.
  for (QScrollBar* bar : {MMHScroll, MMVScroll}) bar->setRange(0, 0);
  grid->addWidget(Workpanel, 0, 0);
  grid->addWidget(MMVScroll, 0, 1);
  grid->addWidget(MMHScroll, 1, 0);

  connect(MMHScroll, &QScrollBar::valueChanged, this, &TForm1::MMHScrollChange);
  connect(MMVScroll, &QScrollBar::valueChanged, this, &TForm1::MMVScrollChange);
  dd1->OnMouseDown = [this](Qt::MouseButton b, int x, int y) { dd1MouseDown(b, x, y); };
  dd1->OnMouseMove = [this](int x, int y) { dd1MouseMove(x, y); };
  dd1->OnMouseUp = [this](Qt::MouseButton b, int x, int y) { dd1MouseUp(b, x, y); };
  dd1->OnWheel = [this](QPoint d, Qt::KeyboardModifiers m, int x, int y) { dd1Wheel(d, m, x, y); };
  dd1->OnResized = [this] { FormResize(); };
}

// The text is decoded in the local 8-bit encoding, so an exception text in another encoding would
// show wrong characters.
void TForm1::ShowFailure(const std::exception& e) {
  app_.Dialogs->ShowMessage(this, QString::fromLocal8Bit(e.what()), QStringLiteral("Error"));
}

// dd1 fills Workpanel without margins, so this is also the size of the surface that the mouse
// coordinates refer to.
TSize TForm1::PanelSize() const { return TSize{Workpanel->width(), Workpanel->height()}; }

TSize TForm1::CanvasSize() const {
  return TSize{app_.Engine.MosaicCanvas.Width(), app_.Engine.MosaicCanvas.Height()};
}

// ---- the view

void TForm1::RefreshView(bool canvasChanged) {
  // Has to come before DrawView: the reduced copies must drop the changed areas before they are
  // read, or a zoomed-out view would show the old cells.
  for (const TRect& area : app_.CellTools.TakeChangedAreas()) app_.ViewPyramid.Invalidate(area);
  const TBitmap32& canvas = app_.Engine.MosaicCanvas;
  // The product is taken in 64 bits: a canvas of 50000 x 50000 has 2,500,000,000 pixels, more than
  // an int holds. With an empty canvas ViewBuffer, the zoom label and the overview stay as they
  // are.
  if (std::int64_t(canvas.Width()) * canvas.Height() <= 0) return;
  // Only the visible part, from the reduced copy that suits the zoom; an
  // origin left beyond a canvas that became smaller shows nothing.
  DrawView(canvas, app_.ViewPyramid, View, PanelSize(), viewPicture_);
  // This QImage does not copy the pixels, it points into viewPicture_. Any new drawing into
  // viewPicture_ must be followed by this wrapping before ViewBuffer is painted again, since the
  // bits may have moved.
  ViewBuffer = viewPicture_.Empty()
                   ? QImage()
                   : QImage(reinterpret_cast<const uchar*>(viewPicture_.Bits()), viewPicture_.Width(),
                            viewPicture_.Height(), viewPicture_.Width() * 4, QImage::Format_RGB32);
  View.VisibleRect = VisibleCanvasRect(View, PanelSize(), CanvasSize());
  dd1->Fill(Qt::black);
  dd1->DrawImage(0, 0, ViewBuffer);
  dd1->Flip();
  // Below 10 % one decimal is shown, so a zoom of 0.075 reads "7.5 %" while 0.5 reads "50 %".
  lbzoom->setText(QString::number(View.Zoom * 100, 'f', View.Zoom < 0.1 ? 1 : 0) + QStringLiteral(" %"));
  UpdateEditCommands();  // a change made elsewhere (the picker) can be undone at once
  emit app_.ViewShown(canvasChanged);
}

// For a canvas drawn outside the cell tools, which report no changed areas for it: everything is
// invalidated first, then the view and the overview are drawn from the new canvas.
void TForm1::CanvasRedrawn() {
  app_.ViewPyramid.Invalidate();
  RefreshView();
}

void TForm1::ClampViewOrigin() { zb::ClampViewOrigin(View, PanelSize(), CanvasSize()); }

// Draws nothing itself. UpdateScrollBars blocks the bars' signals, so the new canvas appears only
// with the next RefreshView.
void TForm1::ResetScrollBars(int, int) {
  View.Zoom = 1.0;
  View.ViewOriginX = View.ViewOriginY = 0;
  app_.ViewPyramid.Invalidate();
  UpdateScrollBars();
  const std::filesystem::path zb8 = std::filesystem::path(app_.Engine.Project.Projectpath) / "project.ZB8";
  std::error_code ec;
  // An empty project path would leave the bare relative name "project.ZB8", which could match a
  // file in the working folder, hence the first test. The error_code form makes an unreadable path
  // count as "no file" instead of throwing.
  if (!app_.Engine.Project.Projectpath.empty() && fs::is_regular_file(zb8, ec)) RememberProject(zb8);
}

void TForm1::UpdateScrollBars() {
  const TSize panel = PanelSize();
  const TSize range = ScrollRange(View, panel, CanvasSize());
  const TScrollSteps h = ScrollSteps(panel.Width), v = ScrollSteps(panel.Height);
  for (auto [bar, max, steps, value] : {std::tuple{MMHScroll, range.Width, h, View.ViewOriginX},
                                        std::tuple{MMVScroll, range.Height, v, View.ViewOriginY}}) {
    // setRange and setValue emit valueChanged, which would run the scroll handlers, write a
    // half-updated position back into View and redraw for each bar. Blocked, the bars only follow
    // View.
    const QSignalBlocker block(bar);
    bar->setRange(0, max);
    bar->setSingleStep(steps.Single);
    bar->setPageStep(steps.Page);
    bar->setValue(value);
  }
}

// ---- zoom

void TForm1::SetZoom(double zoom, std::optional<QPoint> anchor) {
  const TSize panel = PanelSize();
  // Without an anchor the middle of the panel stays in place: (400, 300) for a panel of 800 x 600.
  const QPoint at = anchor.value_or(QPoint(panel.Width / 2, panel.Height / 2));
  ZoomView(View, zoom, at.x(), at.y(), panel, CanvasSize());
  UpdateScrollBars();
  RefreshView(false);
}

void TForm1::ZoomIn() { SetZoom(zb::ZoomIn(View.Zoom)); }

// The lower limit is worked out at each call from the zoom that fits the present panel and canvas,
// so it shifts when the window is resized.
void TForm1::ZoomOut() {
  const TSize panel = PanelSize(), canvas = CanvasSize();
  SetZoom(zb::ZoomOut(View.Zoom, LowestZoom(FitZoom(panel.Width, panel.Height, canvas.Width, canvas.Height))));
}

void TForm1::FitToWindow() {
  FitView(View, PanelSize(), CanvasSize());
  UpdateScrollBars();
  RefreshView(false);
}

void TForm1::ActualSize() { SetZoom(1.0); }

void TForm1::ShowCanvasPoint(int x, int y) {
  CentreView(View, x, y, PanelSize(), CanvasSize());
  UpdateScrollBars();
  RefreshView(false);
}

// ---- undo and redo

void TForm1::UndoCellChange() {
  Guarded([this] {
    if (app_.CellTools.Undo()) RefreshView();
  });
  // Stands outside the guarded command, so the menu items match the history even after a failure
  // or when nothing was redrawn.
  UpdateEditCommands();
}

void TForm1::RedoCellChange() {
  Guarded([this] {
    if (app_.CellTools.Redo()) RefreshView();
  });
  UpdateEditCommands();
}

void TForm1::UpdateEditCommands() {
  Undo1->setEnabled(app_.CellTools.CanUndo());
  Redo1->setEnabled(app_.CellTools.CanRedo());
}

// ---- recent projects

void TForm1::RememberProject(const fs::path& zb8) {
  Recent.Add(zb8);
  // The list in memory already holds the project, so the menu below shows it for this session even
  // when the save fails.
  try {
    Recent.Save(SettingsFile);
  } catch (const std::exception&) {
    // A settings folder that cannot be written only costs the list.
  }
  FillRecentMenu();
}

void TForm1::FillRecentMenu() {
  RecentProjects1->clear();
  const auto& files = Recent.Files();
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The digit after "&" is the entry's access key, and the folder is shown instead of the file:
    // the first entry may read "1  /photos/sea".
    QAction* a = RecentProjects1->addAction(QStringLiteral("&%1  %2").arg(i + 1).arg(FromPath(files[i].parent_path())));
    a->setObjectName(QStringLiteral("RecentProject%1").arg(i + 1));
    // The action keeps the position in the list, not the path. Whoever changes Recent must call
    // FillRecentMenu afterwards, or the entries would open the wrong projects.
    connect(a, &QAction::triggered, this, [this, i] { OpenRecentProject(int(i)); });
  }
  RecentProjects1->setEnabled(!files.empty());
}

void TForm1::OpenRecentProject(int i) {
  if (i < 0 || std::size_t(i) >= Recent.Files().size()) return;
  // A copy, because Recent.Remove changes the list while the path is still needed for the message
  // below.
  const fs::path file = Recent.Files()[std::size_t(i)];
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    Recent.Remove(file);
    try {
      Recent.Save(SettingsFile);
    } catch (const std::exception&) {
    }
    FillRecentMenu();
    app_.Dialogs->ShowMessage(this, QStringLiteral("The project %1 is no longer there; it was taken off the list.")
                                        .arg(FromPath(file.parent_path())),
                              QStringLiteral("Recent Projects"));
    return;
  }
  OpenProject(file, true);
  RefreshView(false);
}

// Painting ViewBuffer again removes the outlines of the tick before; the new ones get a pen chosen
// from the clock.
void TForm1::interfacetimerTimer() {
  if (View.Closing) return;
  dd1->Fill(Qt::white);
  dd1->DrawImage(0, 0, ViewBuffer);
  const TOutlinePen pen = OutlinePenAt(QDateTime::currentMSecsSinceEpoch());
  for (const TCellOutline& o : CellOutlines(app_.Engine.Project, View, isActiveWindow()))
    dd1->DrawOutline(o.Rect, QColor::fromRgb(o.Color), pen);
  dd1->Flip();
}

// Reached when the wheel, the keys or the user move the bar, not from UpdateScrollBars, which
// blocks the signal. The bar is the source here and View follows it.
void TForm1::MMHScrollChange() {
  HorizontalScrolled(View, MMHScroll->value(), PanelSize().Width, CanvasSize().Width);
  RefreshView(false);
}

void TForm1::MMVScrollChange() {
  VerticalScrolled(View, MMVScroll->value(), PanelSize().Height, CanvasSize().Height);
  RefreshView(false);
}

void TForm1::FormResize() {
  if (View.Closing) return;
  // Both directions: a wider view may pass the canvas's right end too.
  ClampViewOrigin();
  // Comes after the clamping, because the bars take their positions from the view origin.
  UpdateScrollBars();
  RefreshView(false);
}

void TForm1::dd1MouseDown(Qt::MouseButton, int x, int y) { PressView(View, x, y); }

void TForm1::dd1MouseMove(int x, int y) { HoverCell(x, y); }

void TForm1::dd1Wheel(QPoint angleDelta, Qt::KeyboardModifiers modifiers, int x, int y) {
  // Whole notches of 120; smaller turns (touchpads) add up.
  wheelRest_ += angleDelta;
  // Judged on the sum so far, not on this event alone: any vertical turn still waiting makes the
  // movement a vertical one.
  const bool across = wheelRest_.y() == 0;  // a sideways wheel or tilt
  // Integer division cuts towards zero in both directions. Three touchpad turns of 50 add up to
  // 50, 100 and 150, so the third gives one notch; -250 gives -2.
  const int notches = (across ? wheelRest_.x() : wheelRest_.y()) / 120;
  if (notches == 0) return;
  // The sum starts again at zero after each step, so the 30 left over from 150 do not count
  // towards the next notch.
  wheelRest_ = QPoint();
  if (modifiers & Qt::ControlModifier) {
    const TSize panel = PanelSize(), canvas = CanvasSize();
    const double lowest = LowestZoom(FitZoom(panel.Width, panel.Height, canvas.Width, canvas.Height));
    double zoom = View.Zoom;
    // All notches are applied to a local value first, so a fast turn costs one SetZoom and one
    // redraw.
    for (int i = 0; i < std::abs(notches); ++i) zoom = notches > 0 ? zb::ZoomIn(zoom) : zb::ZoomOut(zoom, lowest);
    SetZoom(zoom, QPoint(x, y));
    return;
  }
  QScrollBar* bar = (modifiers & Qt::ShiftModifier) || across ? MMHScroll : MMVScroll;
  // A positive turn moves towards the start of the bar. The view itself is changed and drawn by
  // the bar's valueChanged handler; at the end of the range nothing is emitted and nothing drawn.
  for (int i = 0; i < std::abs(notches); ++i)
    bar->triggerAction(notches > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
}

void TForm1::dd1MouseUp(Qt::MouseButton button, int x, int y) {
  if (button == Qt::RightButton) {
    // The pan happens in one step at release; until then mouse moves only report the hovered cell.
    PanView(View, x, y, PanelSize(), CanvasSize());
    UpdateScrollBars();
    RefreshView(false);
    return;
  }
  RefreshView(false);
  // The layers and the canvas belong to a running job until it ends, and
  // after a job that did not finish they show a layout that was never drawn.
  if (const QString why = CellToolsRefusal(); !why.isEmpty()) {
    // A click beside the canvas is not an attempt to use a tool and gets no message.
    if (CanvasPointUnder(x, y)) STbar->showMessage(why, 8000);
  } else {
    // The changing tools run before ShowCellInfo, so the status panels describe the cell after the
    // click took effect.
    switch (View.ToolMode) {
      case TToolMode::CellInfo:
        ShowCellInfo(x, y);
        break;
      case TToolMode::ChangeFast:
        ChangeCellFast(x, y);
        ShowCellInfo(x, y);
        break;
      case TToolMode::PickCell:
        OpenCellPicker(x, y);
        ShowCellInfo(x, y);
        break;
    }
  }
  // Unlike the refresh above, this one reports a changed canvas, so a visible overview follows
  // what the tool did.
  RefreshView();
  UpdateEditCommands();
}

// ---- the cell tools: surface points become mosaic points

std::optional<TCanvasPoint> TForm1::CanvasPointUnder(int x, int y) const {
  const TRect content = VisibleContentRect(View, PanelSize(), CanvasSize());
  // The right and bottom limits are exclusive: content 300 wide accepts x from 0 to 299. Points
  // beside a canvas smaller than the view yield nothing, as do the negative ones of a drag that
  // left the surface.
  if (x < 0 || y < 0 || x >= content.Width() || y >= content.Height()) return std::nullopt;
  return CanvasPointAt(View, x, y);
}

// The window stays where it is when the point has no canvas, no cell or no screen.
void TForm1::PlaceBesideCell(QWidget& window, int x, int y) {
  const auto p = CanvasPointUnder(x, y);
  if (!p) return;
  const auto ref = app_.CellTools.FindCellAt(p->X, p->Y);
  if (!ref) return;
  const TRect r = SurfaceRect(View, app_.Engine.Project.Layer(ref->Layer).Cells[std::size_t(ref->Index)].Rect);
  const QPoint topLeft = dd1->mapToGlobal(QPoint(r.Left, r.Top));
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // Before a window is first shown its frame geometry may not include the frame yet, so the larger
  // of the two sizes is taken for each direction.
  const QSize size = window.frameGeometry().size().expandedTo(window.size());
  // QRect::right() is the last column inside, while TRect ends one past it: a screen 1920 wide
  // starting at 0 has right() 1919 and is passed as 1920.
  const TPlace place = PlaceBeside(TRect{topLeft.x(), topLeft.y(), topLeft.x() + r.Width(), topLeft.y() + r.Height()},
                                   TSize{size.width(), size.height()},
                                   TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
  window.move(place.X, place.Y);
}

void TForm1::HoverCell(int x, int y) {
  const auto p = CanvasPointUnder(x, y);
  // Off the canvas -1, -1 is passed on, so the cell tools also hear that the mouse is over no
  // cell.
  app_.CellTools.HoverCell(p ? p->X : -1, p ? p->Y : -1);
}

void TForm1::ShowCellInfo(int x, int y) {
  const auto p = CanvasPointUnder(x, y);
  if (!p) return;
  Guarded([&] {
    const auto t = app_.CellTools.ShowCellInfo(p->X, p->Y);
    if (!t) return;
    ShowStatusTexts(*t);
    // The texts also beside the cell, where the eye is.
    if (View.ToolMode == TToolMode::CellInfo) {
      QStringList lines;
      for (const auto& panel : t->Panels)
        if (panel) lines << QString::fromLocal8Bit(*panel);
      const auto ref = app_.CellTools.FindCellAt(p->X, p->Y);
      // Without a cell, a one-pixel box at the mouse stands in for it: a click at (100, 50) has
      // its right edge at 101 and puts the tip at (109, 50).
      const TRect r = ref ? SurfaceRect(View, app_.Engine.Project.Layer(ref->Layer).Cells[std::size_t(ref->Index)].Rect)
                          : TRect{x, y, x + 1, y + 1};
      QToolTip::showText(dd1->mapToGlobal(QPoint(r.Right + 8, r.Top)), lines.join(QLatin1Char('\n')), dd1);
    }
  });
}

void TForm1::ChangeCellFast(int x, int y) {
  const auto p = CanvasPointUnder(x, y);
  if (!p) return;
  Guarded([&] {
    if (app_.CellTools.ChangeCellFast(p->X, p->Y)) RefreshView();
  });
}

void TForm1::OpenCellPicker(int x, int y) {
  const auto p = CanvasPointUnder(x, y);
  if (!p) return;
  // The surface point is captured, not the canvas point, because PlaceBesideCell works from
  // surface coordinates.
  app_.OpenCellPicker(p->X, p->Y, [this, x, y](QWidget& picker) { PlaceBesideCell(picker, x, y); });
}

void TForm1::AskToSaveCellEdits() {
  // There is no question when nothing is unsaved, nor when the project has no existing folder to
  // save into.
  if (!app_.CellTools.HasUnsavedEdits() || !FolderExists(app_.Engine.Project.Projectpath)) return;
  if (app_.Dialogs->AskYesNo(this, QStringLiteral("Save changes to current project?"), QStringLiteral("Caution")))
    SaveProjectNow();
}

// The mode is read from the button states, so one button should be checked at a time: with
// several, the last test would win, and with none the mode stays.
void TForm1::ToolButtonClick() {
  if (btseltile->isChecked()) View.ToolMode = TToolMode::CellInfo;
  if (btfastcg->isChecked()) View.ToolMode = TToolMode::ChangeFast;
  if (btcgtile->isChecked()) View.ToolMode = TToolMode::PickCell;
}

void TForm1::SelectTool(TToolMode mode) {
  QToolButton* b = mode == TToolMode::CellInfo ? btseltile : mode == TToolMode::ChangeFast ? btfastcg : btcgtile;
  b->setChecked(true);
  // setChecked does not emit clicked, so the mode is taken over by a direct call.
  ToolButtonClick();
}

// ---- window events

void TForm1::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Show events come again, for instance after the window was hidden; the focus and the folder are
  // dealt with the first time only.
  if (shownOnce_) return;
  shownOnce_ = true;
  dd1->setFocus();
  try {
    ProjectsRoot();
  } catch (const std::exception&) {
    // Met again, with a message, when a command needs the folder.
  }
}

void TForm1::closeEvent(QCloseEvent* e) {
  // While a job runs the close is always refused. After a Yes the job is asked to stop, and
  // WhenIdle calls close() again, which then takes the lower path with its save question.
  if (app_.Engine.Running) {
    // The job runs inside this window's event processing: it is stopped,
    // and the window closes once it has ended.
    e->ignore();
    // A second attempt to close while the first still waits for the job ends here without asking
    // again.
    if (quitAfterJob_ ||
        !app_.Dialogs->AskYesNo(this, QStringLiteral("A mosaic is being rendered. Stop the render and quit?"),
                                QStringLiteral("Confirm")))
      return;
    quitAfterJob_ = true;
    app_.Engine.StopRequested = true;
    app_.WhenIdle([this] { close(); });
    return;
  }
  AskToSaveCellEdits();
  SaveWindowPlace();
  // Set after the question and the saving, since from here on the timer and FormResize do nothing.
  View.Closing = true;
  interfacetimer->stop();
  QMainWindow::closeEvent(e);
}

void TForm1::RestoreWindowPlace() {
  const TWindowPlace place = LoadWindowPlace(SettingsFile, "MainWindow");
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  const QRect saved(place.Left, place.Top, place.Width, place.Height);
  // A place on a monitor that is gone is not used: saved at left 2500, it misses an area that ends
  // at 1919. Touching the area is enough to be kept, and without any screen the saved place is
  // taken unchecked.
  if (!place.Known || (screen && !area.intersects(saved))) {
    resize(870, 640);
    CentreOnScreen(*this);
    return;
  }
  // The normal size and place are set before maximizing, so the window has them to return to when
  // it is restored.
  resize(saved.size());
  move(saved.topLeft());
  if (place.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TForm1::SaveWindowPlace() {
  // A maximized or full-screen window stores its normal size, not the size of the screen.
  const QRect g = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
  try {
    // The corner comes from the frame and the size from the area inside it, because move() counts
    // the frame and resize() does not. Taking both from one rectangle would shift or grow the
    // window at each start.
    zb::SaveWindowPlace(SettingsFile, "MainWindow",
                        TWindowPlace{true, frameGeometry().left(), frameGeometry().top(), g.width(), g.height(),
                                     isMaximized()});
  } catch (const std::exception&) {
    // Not remembered: the next start uses the first size.
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
  if (watched->parent() == Panel1 && qobject_cast<QToolButton*>(watched)) {
    // The focus is passed on after the current focus event has finished, not in the middle of it.
    // With dd1 as context the call is dropped if the view no longer exists.
    if (e->type() == QEvent::FocusIn)
      QTimer::singleShot(0, dd1, [view = dd1] { view->setFocus(Qt::OtherFocusReason); });
    // The key goes to the window's own handler and is then consumed, so Space, for example, does
    // not press the button.
    if (e->type() == QEvent::KeyPress) {
      // Until then its keys are the view's.
      keyPressEvent(static_cast<QKeyEvent*>(e));
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void TForm1::keyPressEvent(QKeyEvent* e) {
  using A = QAbstractSlider::SliderAction;
  QScrollBar* bar = nullptr;
  A action = A::SliderNoAction;
  switch (e->key()) {
    case Qt::Key_Left: bar = MMHScroll; action = A::SliderSingleStepSub; break;
    case Qt::Key_Right: bar = MMHScroll; action = A::SliderSingleStepAdd; break;
    case Qt::Key_Up: bar = MMVScroll; action = A::SliderSingleStepSub; break;
    case Qt::Key_Down: bar = MMVScroll; action = A::SliderSingleStepAdd; break;
    case Qt::Key_PageUp: bar = e->modifiers() & Qt::ShiftModifier ? MMHScroll : MMVScroll; action = A::SliderPageStepSub; break;
    case Qt::Key_PageDown: bar = e->modifiers() & Qt::ShiftModifier ? MMHScroll : MMVScroll; action = A::SliderPageStepAdd; break;
    case Qt::Key_Home:
    case Qt::Key_End:
      // Home and End move both bars, so they lead to a corner of the canvas, not just to the end
      // of one direction.
      for (QScrollBar* b : {MMHScroll, MMVScroll})
        b->triggerAction(e->key() == Qt::Key_Home ? A::SliderToMinimum : A::SliderToMaximum);
      return;
    default:
      QMainWindow::keyPressEvent(e);
      return;
  }
  // Only the bar is moved; its valueChanged handler updates View and redraws, which keeps keys,
  // wheel and bar on one path.
  bar->triggerAction(action);
}

namespace {

// The project a drag brings: one local file that a project can be opened
// from (a project.ZB8 or a project folder), nothing for anything else.
std::optional<fs::path> DraggedProject(const QMimeData* data) {
  const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
  // Several files at once are refused as a whole instead of opening the first.
  if (urls.size() != 1 || !urls[0].isLocalFile()) return std::nullopt;
  return DroppedProjectFile(ToPath(urls[0].toLocalFile()));
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* e) {
  // Qt delivers no drop for a drag that was not accepted here, so the mouse pointer already shows
  // whether the file will be taken.
  if (DraggedProject(e->mimeData())) e->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* e) {
  const std::optional<fs::path> file = DraggedProject(e->mimeData());
  if (!file) return;
  e->acceptProposedAction();
  // Questions and messages of the opening come after the drop has returned,
  // so the program the drag came from is not held until they are answered.
  QTimer::singleShot(0, this, [this, f = *file] {
    // The lambda holds its own copy of the path, because the event and its data are gone by the
    // time it runs.
    OpenProject(f, true);
    RefreshView(false);
  });
}

}  // namespace zb
