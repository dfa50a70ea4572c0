// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's view of real mosaics through its controls: clicks find
// their cell at every zoom and scroll position, the wheel, the keys and the
// scroll bars scroll by a tenth and nine tenths of the view, the zoom
// commands and their shortcuts, undo and redo of cell changes on a mosaic of
// 2 x 2 pages, recent projects and a dropped project, the window's place,
// navigation in the overview, the picker beside its cell, and a render
// stopped from the monitor or by quitting.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <fstream>
#include <iterator>
#include <map>

#include "gui/windows/path_text.h"
#include "app/windows/startup.h"
#include "gui_test_support.h"
#include "gui_test_support_studio.h"
#include "imaging/image_files.h"
#include "model/project_files.h"
#include "render/windows/render_monitor.h"
#include "viewer/windows/cell_picker.h"
#include "viewer/cell_studio.h"
#include "viewer/cell_tools.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/mosaic_view.h"
#include "viewer/windows/overview_window.h"

namespace fs = std::filesystem;
using namespace zb;
using zb::test::ReadAll;

namespace {

// project.LYS with the bytes of the view's two flags (Selected, Hovered)
// cleared: they follow the mouse, not the edits.
std::string LayoutWithoutViewFlags(const fs::path& file) {
  std::string bytes = ReadAll(file);
  for (std::size_t p = 28; p + sizeof(TLayerCell) <= bytes.size(); p += sizeof(TLayerCell)) {
    bytes[p + offsetof(TLayerCell, Selected)] = 0;
    bytes[p + offsetof(TLayerCell, Hovered)] = 0;
  }
  return bytes;
}

}  // namespace

class TestZoomedView : public QObject {
  Q_OBJECT

  std::unique_ptr<zb::test::TestStudio> studio;
  zb::test::ScriptedZorbelDialogs dialogs;
  std::unique_ptr<TZorbelProgram> program;
  TForm1* w = nullptr;
  TRandom random{17};

  TZorbelApp& App() { return program->App; }
  TzbProject07& Project() { return App().Engine.Project; }
  TSize Panel() const { return TSize{w->Workpanel->width(), w->Workpanel->height()}; }
  TSize Canvas() { return TSize{App().Engine.MosaicCanvas.Width(), App().Engine.MosaicCanvas.Height()}; }

  void Start() {
    program = std::make_unique<TZorbelProgram>(studio->ProgramDir(), dialogs);
    w = &program->MainWindow();
    App().RenderMonitor->PauseMilliseconds = 0;
    App().Engine.Random = &random;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
  }
  void OpenAndRender(const fs::path& zb8) {
    QVERIFY(w->OpenProject(zb8, false));
    QVERIFY(App().RenderRequested);
    App().RenderMonitor->Timer1Timer();
    QVERIFY(App().RenderMonitor->LastJobSucceeded());
  }
  void Wheel(QPoint delta, Qt::KeyboardModifiers modifiers, QPoint at) {
    QWheelEvent e(QPointF(at), QPointF(w->dd1->mapToGlobal(at)), QPoint(), delta, Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->dd1, &e);
  }
  void UseGradient(int width, int height) {
    App().Engine.MosaicCanvas = zb::test::GradientCanvas(width, height);
    w->ResetScrollBars(width, height);
    w->CanvasRedrawn();
  }

 private slots:
  void init() {
    studio = std::make_unique<zb::test::TestStudio>();
    dialogs = {};
  }
  void cleanup() {
    program.reset();
    w = nullptr;
  }

  // A Cell Info click selects the cell whose picture lies under the mouse,
  // at every zoom and scroll position, and the view shows the canvas there.
  void clicksFindTheirCellAtEveryZoom() {
    Start();
    OpenAndRender(studio->CreateProject());
    QVERIFY(w->btseltile->isChecked());
    int clicks = 0;
    for (double zoom : {1.0, 2.0 / 3, 0.5, 1.5, 3.0, 8.0}) {
      w->SetZoom(zoom, QPoint(0, 0));
      QCOMPARE(w->View.Zoom, zoom);
      for (double along : {0.0, 0.5, 1.0}) {
        w->MMHScroll->setValue(int(w->MMHScroll->maximum() * along));
        w->MMVScroll->setValue(int(w->MMVScroll->maximum() * along));
        for (int k : {1, 2})
          for (std::size_t i = 3; i < Project().Layer(k).Cells.size(); i += 29) {
            const TLayerCell& c = Project().Layer(k).Cells[i];
            const int cx = (c.Rect.Left + c.Rect.Right) / 2, cy = (c.Rect.Top + c.Rect.Bottom) / 2;
            const auto expected = FindCellAt(Project(), cx, cy);
            QVERIFY(expected);
            // The surface pixel showing canvas point (cx, cy).
            const TRect s = SurfaceRect(w->View, TRect{cx, cy, cx + 1, cy + 1});
            const QPoint p(s.Left, s.Top);
            if (p.x() < 0 || p.y() < 0 || p.x() >= w->ViewBuffer.width() || p.y() >= w->ViewBuffer.height()) continue;
            QTest::mouseClick(w->dd1, Qt::LeftButton, {}, p);
            const TLayerCell& found = Project().Layer(expected->Layer).Cells[std::size_t(expected->Index)];
            QCOMPARE(found.Selected, 1);
            QCOMPARE(w->StatusText(0), QString::fromStdString(CellPositionText(found)));
            if (zoom >= 1) {
              QCOMPARE(w->ViewBuffer.pixel(p), App().Engine.MosaicCanvas.Pixel(cx, cy) | 0xFF000000u);
            }
            ++clicks;
          }
      }
    }
    QVERIFY(clicks > 50);
  }

  void wheelKeysAndScrollBarsStepByTenths() {
    Start();
    UseGradient(3000, 2000);
    const TSize panel = Panel();
    const int W = panel.Width, H = panel.Height;
    QCOMPARE(w->MMVScroll->singleStep(), H / 10);
    QCOMPARE(w->MMVScroll->pageStep(), H * 9 / 10);
    QCOMPARE(w->MMHScroll->singleStep(), W / 10);
    QCOMPARE(w->MMHScroll->maximum(), 3000 - W);
    QCOMPARE(w->MMVScroll->maximum(), 2000 - H);

    Wheel(QPoint(0, -120), {}, QPoint(10, 10));
    QCOMPARE(w->View.ViewOriginY, H / 10);
    Wheel(QPoint(0, -120), Qt::ShiftModifier, QPoint(10, 10));
    QCOMPARE(w->View.ViewOriginX, W / 10);
    // Half notches add up.
    Wheel(QPoint(0, -60), {}, QPoint(10, 10));
    QCOMPARE(w->View.ViewOriginY, H / 10);
    Wheel(QPoint(0, -60), {}, QPoint(10, 10));
    QCOMPARE(w->View.ViewOriginY, 2 * (H / 10));
    Wheel(QPoint(0, 240), {}, QPoint(10, 10));
    QCOMPARE(w->View.ViewOriginY, 0);

    w->dd1->setFocus();
    QTest::keyClick(w->dd1, Qt::Key_Down);
    QCOMPARE(w->View.ViewOriginY, H / 10);
    QTest::keyClick(w->dd1, Qt::Key_PageDown);
    QCOMPARE(w->View.ViewOriginY, H / 10 + H * 9 / 10);
    QTest::keyClick(w->dd1, Qt::Key_Right);
    QCOMPARE(w->View.ViewOriginX, 2 * (W / 10));
    QTest::keyClick(w->dd1, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(w->View.ViewOriginX, 2 * (W / 10) + W * 9 / 10);
    QTest::keyClick(w->dd1, Qt::Key_End);
    QCOMPARE(w->View.ViewOriginX, 3000 - W);
    QCOMPARE(w->View.ViewOriginY, 2000 - H);
    QCOMPARE(QColor(w->ViewBuffer.pixel(W - 1, H - 1)).red(), 2999 % 256);
    QTest::keyClick(w->dd1, Qt::Key_Home);
    QCOMPARE(w->View.ViewOriginX, 0);
    QCOMPARE(w->View.ViewOriginY, 0);
    // The bars' arrows and troughs move as the keys do.
    w->MMVScroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(w->View.ViewOriginY, H / 10);
    w->MMVScroll->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(w->View.ViewOriginY, H / 10 + H * 9 / 10);

    // Ctrl + wheel zooms about the mouse: the canvas point there stays.
    const QPoint mouse(300, 200);
    const TCanvasPoint before = CanvasPointAt(w->View, mouse.x(), mouse.y());
    Wheel(QPoint(0, 120), Qt::ControlModifier, mouse);
    QCOMPARE(w->View.Zoom, 1.5);
    QCOMPARE(CanvasPointAt(w->View, mouse.x(), mouse.y()), before);
    Wheel(QPoint(0, -120), Qt::ControlModifier, mouse);
    QCOMPARE(w->View.Zoom, 1.0);
    QCOMPARE(CanvasPointAt(w->View, mouse.x(), mouse.y()), before);

    // Widened while scrolled to the right end: no band beyond the canvas.
    w->SetZoom(1.5);
    QTest::keyClick(w->dd1, Qt::Key_End);
    QCOMPARE(w->View.ViewOriginX, 4500 - W);
    w->resize(w->width() + 200, w->height() + 100);
    QTRY_COMPARE(w->Workpanel->width(), W + 200);
    QCOMPARE(w->View.ViewOriginX, 4500 - W - 200);
    QCOMPARE(w->View.ViewOriginY, 3000 - Panel().Height);
    QCOMPARE(w->ViewBuffer.size(), QSize(W + 200, Panel().Height));
    QCOMPARE(w->MMHScroll->maximum(), 4500 - W - 200);
  }

  void zoomCommandsShortcutsAndMnemonics() {
    Start();
    // Left half red, right half blue.
    App().Engine.MosaicCanvas = TBitmap32(4000, 3000, Color32(220, 0, 0));
    App().Engine.MosaicCanvas.FillRect(TRect{2000, 0, 4000, 3000}, Color32(0, 0, 220));
    w->ResetScrollBars(4000, 3000);
    w->CanvasRedrawn();
    QCOMPARE(w->lbzoom->text(), QStringLiteral("100 %"));

    w->FitToWindow1->trigger();
    const TSize content = ContentSize(Canvas(), w->View.Zoom);
    QVERIFY(content.Width <= Panel().Width && content.Height <= Panel().Height);
    QVERIFY(content.Width == Panel().Width || content.Height == Panel().Height);
    QCOMPARE(w->MMHScroll->maximum(), 0);
    QCOMPARE(w->MMVScroll->maximum(), 0);
    QCOMPARE(w->View.VisibleRect, (TRect{0, 0, 4000, 3000}));
    QCOMPARE(w->ViewBuffer.size(), QSize(content.Width, content.Height));
    QCOMPARE(QColor(w->ViewBuffer.pixel(2, 2)), QColor(220, 0, 0));
    QCOMPARE(QColor(w->ViewBuffer.pixel(content.Width - 3, 2)), QColor(0, 0, 220));
    // Smooth at the boundary: a pixel there mixes both halves.
    bool mixed = false;
    for (int x = 0; x < content.Width; ++x) {
      const QColor c(w->ViewBuffer.pixel(x, 5));
      mixed |= c.red() > 0 && c.blue() > 0;
    }
    QVERIFY(mixed);

    w->ActualSize1->trigger();
    QCOMPARE(w->View.Zoom, 1.0);
    w->sbzoomin->click();
    QCOMPARE(w->View.Zoom, 1.5);
    w->sbzoomout->click();
    w->sbzoomout->click();
    QCOMPARE(w->View.Zoom, 2.0 / 3);
    w->sbzoomfit->click();
    QVERIFY(w->View.Zoom < 0.25);
    // Zooming out goes to the step below the fit and no further.
    const double fit = w->View.Zoom;
    w->ZoomOut1->trigger();
    QCOMPARE(w->View.Zoom, LowestZoom(fit));
    QVERIFY(w->View.Zoom < fit);
    w->ZoomOut1->trigger();
    QCOMPARE(w->View.Zoom, LowestZoom(fit));
    w->sbzoom100->click();
    QCOMPARE(w->View.Zoom, 1.0);

    // The shortcuts reach the commands.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(w->View.Zoom, fit);
    QTest::keyClick(w, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(w->View.Zoom, 1.0);
    QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(w->View.Zoom, 1.5);
    QTest::keyClick(w, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(w->View.Zoom, 1.0);
    QCOMPARE(w->lbzoom->text(), QStringLiteral("100 %"));

    // Every menu and every item has a mnemonic, none twice in one menu; the
    // usual commands have their usual keys.
    for (QAction* top : w->menuBar()->actions()) {
      QVERIFY2(top->text().contains(QRegularExpression("&[A-Za-z]")), qPrintable(top->text()));
      QSet<QChar> letters;
      for (QAction* a : top->menu()->actions()) {
        if (a->isSeparator()) continue;
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
        QVERIFY2(amp >= 0 && amp + 1 < a->text().size(), qPrintable(a->text()));
        const QChar letter = a->text()[amp + 1].toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(a->text()));
        letters.insert(letter);
      }
    }
    QCOMPARE(w->NewProject1->shortcut(), QKeySequence(QKeySequence::New));
    QCOMPARE(w->OpenProject1->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(w->SaveProject1->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(w->Exit1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(w->ZorbelHelp1->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(w->Undo1->shortcut(), QKeySequence(QKeySequence::Undo));
    QVERIFY(w->Redo1->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    QTest::keyClick(w, Qt::Key_F1);
    QCOMPARE(dialogs.messages.size(), 1);  // no zb8help.pdf in the test's program folder
    QCOMPARE(dialogs.messages[0].text, QStringLiteral("zb8help.pdf file is missing."));
  }

  // Changes on a mosaic of 2 x 2 pages: saving writes the page that holds
  // the change; undone to the start and saved, the files are the render's.
  void undoAndRedoOnAFourPageMosaic() {
    Start();
    // The cell studio's photos leave every cell several to change to.
    testing::CellStudio cells(studio->Root() / "cells");
    TzbProject07 scratch;
    std::vector<std::string> list;
    const fs::path zb8 = cells.Create(scratch, list, 160, 120);
    OpenAndRender(zb8);
    const fs::path folder = zb8.parent_path();
    const char* pages[] = {"output_x0y0.bmp", "output_x1y0.bmp", "output_x0y1.bmp", "output_x1y1.bmp"};
    std::map<std::string, std::string> rendered;
    for (const char* f : pages) rendered[f] = ReadAll(folder / f);
    rendered["LibInfo.cls"] = ReadAll(folder / "LibInfo.cls");
    const std::string layout = LayoutWithoutViewFlags(folder / "project.LYS");
    const TBitmap32 canvas = App().Engine.MosaicCanvas;
    QVERIFY(!w->Undo1->isEnabled());

    // A few fast changes of a cell inside page (1, 1) that has photos to change to.
    w->btfastcg->click();
    QPoint p;
    std::optional<TCellRef> ref;
    for (int y = 130; y < 240 && !ref; y += 7)
      for (int x = 170; x < 320 && !ref; x += 11) {
        TCellPicker probe(App().CellTools);
        const auto at = FindCellAt(Project(), x, y);
        if (at && Project().Layer(at->Layer).Cells[std::size_t(at->Index)].Rect.Left >= 160 &&
            Project().Layer(at->Layer).Cells[std::size_t(at->Index)].Rect.Top >= 120 && probe.Open(x, y) &&
            probe.PickerCount >= 4) {
          ref = at;
          p = QPoint(x, y);
        }
      }
    QVERIFY(ref);
    const TLayerCell& cell = Project().Layer(ref->Layer).Cells[std::size_t(ref->Index)];
    QVERIFY(cell.Rect.Left >= 160 && cell.Rect.Top >= 120);
    const int old = cell.PhotoIndex;
    int changes = 0;
    for (; changes < 20 && (changes < 3 || cell.PhotoIndex == old); ++changes)
      QTest::mouseClick(w->dd1, Qt::LeftButton, {}, p);
    QVERIFY(cell.PhotoIndex != old);
    QVERIFY(w->Undo1->isEnabled());
    const TBitmap32 changed = App().Engine.MosaicCanvas;
    w->SaveProject1->trigger();
    for (const char* f : pages) {
      if (std::string(f) == "output_x1y1.bmp")
        QVERIFY(ReadAll(folder / f) != rendered[f]);
      else
        QCOMPARE(ReadAll(folder / f), rendered[f]);
    }

    // Undone one step at a time, through the menu's command and its key (in
    // the main window, the monitor and the overview put away).
    App().RenderMonitor->btclose->click();
    App().Overview->hide();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w->Redo1->isEnabled());
    while (w->Undo1->isEnabled()) w->Undo1->trigger();
    QCOMPARE(cell.PhotoIndex, old);
    QVERIFY(App().Engine.MosaicCanvas == canvas);
    QCOMPARE(QColor(w->ViewBuffer.pixel(p)), QColor(canvas.Pixel(p.x(), p.y()) | 0xFF000000u));
    // Made again: the changed mosaic comes back.
    while (w->Redo1->isEnabled()) QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(App().Engine.MosaicCanvas == changed);
    QVERIFY(!App().CellTools.HasUnsavedEdits());  // as saved
    // And back to the start, saved: the render's files.
    while (w->Undo1->isEnabled()) w->Undo1->trigger();
    QVERIFY(App().CellTools.HasUnsavedEdits());
    w->SaveProject1->trigger();
    for (const char* f : pages) QCOMPARE(ReadAll(folder / f), rendered[f]);
    QCOMPARE(ReadAll(folder / "LibInfo.cls"), rendered["LibInfo.cls"]);
    QCOMPARE(LayoutWithoutViewFlags(folder / "project.LYS"), layout);
  }

  void recentProjectsDropAndWindowPlace() {
    Start();
    const fs::path a = studio->CreateProject(), b = studio->CreateProject();
    OpenAndRender(a);
    OpenAndRender(b);
    const auto entries = [&] {
      QStringList t;
      for (QAction* x : w->RecentProjects1->actions()) t << x->text();
      return t;
    };
    QCOMPARE(entries(), (QStringList{QStringLiteral("&1  ") + FromPath(b.parent_path()),
                                     QStringLiteral("&2  ") + FromPath(a.parent_path())}));
    const fs::path settings = studio->Root() / "config" / "zorbel" / "settings.ini";
    QVERIFY(fs::is_regular_file(settings));

    // The window's size and place, and the list, outlive the program.
    w->resize(1000, 700);
    w->move(40, 30);
    QTRY_COMPARE(w->size(), QSize(1000, 700));
    w->close();
    program.reset();
    Start();
    QCOMPARE(w->size(), QSize(1000, 700));
    QCOMPARE(entries().size(), 2);
    // A project that went away is taken off the list with a message.
    dialogs.messages.clear();
    fs::remove_all(a.parent_path());
    w->RecentProjects1->actions()[1]->trigger();
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages[0].text.contains(FromPath(a.parent_path())));
    QCOMPARE(entries(), (QStringList{QStringLiteral("&1  ") + FromPath(b.parent_path())}));
    QCOMPARE(TRecentProjects::Load(settings).Files().size(), 1u);
    // An entry opens its project.
    w->RecentProjects1->actions()[0]->trigger();
    QVERIFY(App().RenderRequested);
    App().RenderMonitor->Timer1Timer();
    QVERIFY(Project().Projectpath == b.parent_path().string());

    // A project folder dropped on the window is opened and remembered.
    const fs::path c = studio->CreateProject();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(FromPath(c.parent_path()))});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(w, &drop);
    QTRY_VERIFY(App().RenderRequested);  // once the drop has returned
    App().RenderMonitor->Timer1Timer();
    QVERIFY(App().RenderMonitor->LastJobSucceeded());
    QCOMPARE(entries().first(), QStringLiteral("&1  ") + FromPath(c.parent_path()));
  }

  void overviewClicksAndDragsMoveTheView() {
    Start();
    UseGradient(4000, 3000);
    w->sboverview->click();
    Tfoverview* o = App().Overview;
    QVERIFY(o->isVisible());
    o->resize(400, 300 + o->Panel1->height());
    QTRY_COMPARE(o->Image1->size(), QSize(400, 300));
    const double s = 0.1;  // 4000 x 3000 in 400 x 300
    const TSize panel = Panel();
    QTest::mouseClick(o->Image1, Qt::LeftButton, {}, QPoint(200, 150));
    // Canvas point (2005, 1505) now sits in the middle of the view.
    QCOMPARE(CanvasPointAt(w->View, panel.Width / 2, panel.Height / 2), (TCanvasPoint{2005, 1505}));
    QCOMPARE(w->MMHScroll->value(), w->View.ViewOriginX);
    // The indicator follows: its left edge at the view's left.
    QCOMPARE(QColor(o->Picture().pixel(int(w->View.VisibleRect.Left * s), 150)), QColor(Qt::black));
    // A drag with the button held moves the view along.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 50), o->Image1->mapToGlobal(QPointF(100, 50)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(o->Image1, &move);
    QCOMPARE(CanvasPointAt(w->View, panel.Width / 2, panel.Height / 2), (TCanvasPoint{1005, 505}));
    // Near the corner: held inside the canvas.
    QTest::mouseClick(o->Image1, Qt::LeftButton, {}, QPoint(399, 299));
    QCOMPARE(w->View.ViewOriginX, 4000 - panel.Width);
    QCOMPARE(w->View.ViewOriginY, 3000 - panel.Height);
    // Zoomed in, the click still centres the point.
    w->SetZoom(3.0);
    QTest::mouseClick(o->Image1, Qt::LeftButton, {}, QPoint(200, 150));
    QCOMPARE(CanvasPointAt(w->View, panel.Width / 2, panel.Height / 2), (TCanvasPoint{2005, 1505}));
  }

  void pickerOpensBesideItsCell() {
    Start();
    OpenAndRender(studio->CreateProject());
    w->btcgtile->click();
    const QPoint p(160, 120);
    QTest::mouseClick(w->dd1, Qt::LeftButton, {}, p);
    Tftileimgpicker* picker = App().TileImgPicker;
    QVERIFY(picker->isVisible());
    const auto ref = FindCellAt(Project(), p.x(), p.y());
    QVERIFY(ref);
    const TRect r = SurfaceRect(w->View, Project().Layer(ref->Layer).Cells[std::size_t(ref->Index)].Rect);
    const QPoint corner = w->dd1->mapToGlobal(QPoint(r.Left, r.Top));
    const QRect cellOnScreen(corner, QSize(r.Width(), r.Height()));
    const QRect screen = w->screen()->availableGeometry();
    const QSize size = picker->frameGeometry().size().expandedTo(picker->size());
    const TPlace place = PlaceBeside(
        TRect{cellOnScreen.left(), cellOnScreen.top(), cellOnScreen.right() + 1, cellOnScreen.bottom() + 1},
        TSize{size.width(), size.height()}, TRect{screen.left(), screen.top(), screen.right() + 1, screen.bottom() + 1});
    QCOMPARE(picker->pos(), QPoint(place.X, place.Y));
    if (screen.width() >= cellOnScreen.right() + size.width() + 16) {
      QVERIFY(!QRect(picker->pos(), size).intersects(cellOnScreen));
    }
  }

  // "Stop" ends the job at its next pause; "Hide" comes back and the next
  // job runs. Closing the main window during a job asks, stops it and
  // closes.
  void stopAndQuitDuringAJob() {
    Start();
    const fs::path zb8 = studio->CreateProject();
    Tfrendermonitor* m = App().RenderMonitor;
    QVERIFY(w->OpenProject(zb8, false));
    QVERIFY(!m->btstop->isVisible());
    bool clicked = false;
    QTimer::singleShot(0, m, [&] {
      QVERIFY(m->btstop->isVisible());
      QVERIFY(!m->btclose->isVisible());
      m->btstop->click();
      clicked = true;
    });
    m->Timer1Timer();
    QVERIFY(clicked);
    QVERIFY(!m->LastJobSucceeded());
    QVERIFY(m->rendermemo->toPlainText().endsWith(QStringLiteral("Render stopped")));
    QVERIFY(m->btclose->isVisible());
    QVERIFY(!m->btstop->isVisible());
    {
      TzbProject07 p;
      std::vector<std::string> list;
      QVERIFY(LoadProjectFiles(p, zb8, list));
      QVERIFY(p.ProjectStage < 2);
    }
    // Opened again, it renders.
    OpenAndRender(zb8);

    // Closing during a job: "No" lets it run on.
    QVERIFY(w->OpenProject(zb8, false));
    dialogs.answers = {false};
    QTimer::singleShot(0, w, [&] { w->close(); });
    m->Timer1Timer();
    QVERIFY(m->LastJobSucceeded());
    QVERIFY(w->isVisible());
    QCOMPARE(dialogs.questions.back().text, QStringLiteral("A mosaic is being rendered. Stop the render and quit?"));
    // "Yes" stops it and closes the window.
    const fs::path other = studio->CreateProject();
    QVERIFY(w->OpenProject(other, false));
    dialogs.answers = {true};
    QTimer::singleShot(0, w, [&] { w->close(); });
    m->Timer1Timer();
    QVERIFY(m->rendermemo->toPlainText().endsWith(QStringLiteral("Render stopped")));
    QVERIFY(!w->isVisible());
    QVERIFY(!App().Engine.Running);
  }
};

QTEST_MAIN(TestZoomedView)
#include "test_zoomed_view.moc"
