// SPDX-License-Identifier: GPL-3.0-or-later
// The main window of zorbel: start-up, layout, the view with its scroll
// bars, pan and outlines, every command, and a project loaded end to end.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <fstream>

#include "app/windows/startup.h"
#include "gui_test_support.h"
#include "gui_test_support_studio.h"
#include "imaging/image_files.h"
#include "model/curve_file.h"
#include "model/project_files.h"
#include "render/windows/render_monitor.h"
#include "setup/windows/mode_chooser.h"
#include "viewer/windows/about_window.h"
#include "foundation/ini_file.h"
#include "viewer/program_config.h"
#include "viewer/project_commands.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/mosaic_view.h"
#include "zb_version.h"
#include "viewer/windows/overview_window.h"

namespace fs = std::filesystem;
using namespace zb;
using zb::test::Control;

namespace {

// Writes a version number into the project.ini beside the given project file. "Load" judges a
// project by this number, so a test can make it refuse one without touching project.ZB8 itself.
void SetVersion(const fs::path& zb8, int version) {
  IniFile ini(zb8.parent_path() / "project.ini");
  ini.WriteInteger("renderpara", "ver", version);
  ini.Save();
}

}  // namespace

// Qt Test runs the private slots one by one, with init() before and cleanup() after each, so a
// test gets a fresh studio, fresh scripted dialogs and no program. A test puts its files in place,
// calls Start(), queues the dialog replies it needs, then works the window and reads what the
// dialogs recorded.
class TestMainWindow : public QObject {
  Q_OBJECT

  std::unique_ptr<zb::test::TestStudio> studio;
  // Stands in for the real dialogs. Replies are queued before the click that needs them, while
  // messages, questions, filters and opened addresses are recorded for the checks. It is declared
  // before the program that uses it, so it is destroyed after it.
  zb::test::ScriptedZorbelDialogs dialogs;
  std::unique_ptr<TZorbelProgram> program;
  // Borrowed from the program, which owns the window. It is valid from Start() until
  // program.reset(), and a second Start() points it at the new window.
  TForm1* w = nullptr;

  // Builds the program on the given folder and shows its window. What the program reads at
  // start-up, such as curves and install settings, must be on disk before this call. To start
  // twice in one test, reset the program first, since the new program is constructed before the
  // assignment drops the old one.
  void Start(const fs::path& programDir) {
    program = std::make_unique<TZorbelProgram>(programDir, dialogs);
    w = &program->MainWindow();
    program->App.RenderMonitor->PauseMilliseconds = 0;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
  }
  TZorbelApp& App() { return program->App; }
  // Runs the requested job at once instead of waiting for the timer.
  void RunRequestedJob() {
    // The job must have been requested and its timer armed before the timer's handler is called by
    // hand. The handler returns when the job has ended, so its outcome, canvas and messages can be
    // checked on the next line.
    QVERIFY(App().RenderRequested);
    QVERIFY(App().RenderMonitor->Timer1->isActive());
    App().RenderMonitor->Timer1Timer();
    QVERIFY(App().RenderMonitor->LastJobSucceeded());
  }

 private slots:
  // Assigning a fresh object to the dialogs drops leftover replies, recorded messages and any
  // onMessage callback, so nothing one test queued can answer the next.
  void init() {
    studio = std::make_unique<zb::test::TestStudio>();
    dialogs = {};
  }
  // The program goes first, while the dialogs it was given and the folders it works in still
  // exist. The window pointer is cleared because it would dangle.
  void cleanup() {
    program.reset();
    w = nullptr;
  }

  // An empty folder has no curve file and no catalogue, so the program must come up with default
  // points and a closed catalogue instead of failing. The folder lies inside the studio but apart
  // from the studio's own program folder, which does have a catalogue.
  void startsFromAnEmptyProgramFolderInOrder() {
    const fs::path empty = studio->Root() / "empty";
    fs::create_directories(empty);
    Start(empty);
    QCOMPARE(w->windowTitle(), QStringLiteral("Zorbel 8.0"));
    QVERIFY(!App().Engine.Catalogue.IsOpen());
    QCOMPARE(App().EnhancePoints, TCurvePoints{});
    // Every other window exists, hidden, and goes with the main window.
    QVERIFY(App().RenderMonitor && App().Overview && App().About);
    for (QWidget* other : {static_cast<QWidget*>(App().RenderMonitor), static_cast<QWidget*>(App().Overview),
                           static_cast<QWidget*>(App().About)}) {
      // Being a child of the main window is what ties the lifetimes together: Qt deletes children
      // with their parent.
      QVERIFY(!other->isVisible());
      QCOMPARE(other->parentWidget(), w);
    }
    // Qt lists children in the order they were added to the parent, so comparing positions in this
    // list shows which window was created first.
    const QList<QWidget*> order = w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(order.indexOf(App().RenderMonitor) < order.indexOf(App().Overview));
    QVERIFY(order.indexOf(App().Overview) < order.indexOf(App().About));
    // The projects folder is made when the window is first shown.
    QVERIFY(fs::is_directory(studio->Root() / "Documents/DeroreDerivuz"));
    // A width of 0 is the state before any job has drawn.
    QCOMPARE(App().Engine.MosaicCanvas.Width(), 0);
  }

  // The curve file is written before Start() because curves are read at start-up. Its points
  // differ from the default set, so a match proves the file was read, while the alpha curve, which
  // gets no file here, must keep its default.
  void readsCurveDefaultsAndCatalogue() {
    const TCurvePoints e{{{0, 0}, {64, 90}, {128, 160}, {192, 230}, {255, 255}}};
    fs::create_directories(studio->ProgramDir() / "config/enhance");
    WriteCurveFile(studio->ProgramDir() / "config/enhance/default.ehc", e);
    Start(studio->ProgramDir());
    QCOMPARE(App().EnhancePoints, e);
    QCOMPARE(App().AlphaPoints, TCurvePoints{});
    QVERIFY(App().Engine.Catalogue.IsOpen());
  }

  // Pins sizes, captions, button order, menu contents and timer settings. A deliberate change of
  // the design has to be made here as well.
  void layoutAsDesigned() {
    Start(studio->ProgramDir());
    QCOMPARE(w->size(), QSize(870, 640));
    QCOMPARE(Control<QWidget>(w, "Panel1")->height(), 73);
    // This array and the captions below are read in step: entry i of one belongs to entry i of the
    // other. Both follow the tool bar from left to right, which the loop checks by demanding a
    // growing x.
    const char* names[] = {"SpeedButton1", "SpeedButton3", "SpeedButton4", "SpeedButton5", "sboverview", "SpeedButton2",
                           "btseltile",    "btfastcg",     "btcgtile",     "sbtool",       "sbhelp"};
    const char* captions[] = {"New",       "Load",    "Save",      "Save .bmp", "Overview", "Show Files",
                              "Cell Info", "Change ", "Pick Cell", "ToolBox",   "Help Info"};
    // One less than the smallest valid position, so a first button at x = 0 still passes.
    int lastX = -1;
    for (int i = 0; i < 11; ++i) {
      auto* b = Control<QToolButton>(w, names[i]);
      QCOMPARE(b->text(), QString::fromLatin1(captions[i]));
      QCOMPARE(b->size(), QSize(57, 57));
      QVERIFY(b->autoRaise());
      QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
      QVERIFY(!b->icon().isNull());
      QVERIFY(b->x() > lastX);
      lastX = b->x();
    }
    // Cell Info is the tool selected at start-up. The checked button and the view's mode are two
    // separate states and must agree.
    QVERIFY(w->btseltile->isChecked());
    QCOMPARE(w->View.ToolMode, TToolMode::CellInfo);

    // Menus with their separators.
    auto texts = [](QMenu* m) {
      // A separator becomes "-", so the comparison also fails when one is missing or moved.
      QStringList t;
      for (QAction* a : m->actions()) t << (a->isSeparator() ? QStringLiteral("-") : a->text());
      return t;
    };
    // The captions as designed, each with its mnemonic (the "&" is not shown).
    const auto plain = [](QStringList t) {
      for (QString& s : t) s.remove(QLatin1Char('&'));
      return t;
    };
    // Titles are compared unstripped, unlike the entries: the ampersand and the trailing spaces
    // are part of what is checked.
    QCOMPARE(w->MosaicProjects1->title(), QStringLiteral("&Mosaic Projects    "));
    QCOMPARE(plain(texts(w->MosaicProjects1)), (QStringList{"New Project", "Open Project", "Recent Projects",
                                                             "Save Project", "-", "Save Picture As",
                                                             "Export Web Mosaic\u2026", "-", "Exit"}));
    QCOMPARE(w->Edit1->title(), QStringLiteral("&Edit"));
    QCOMPARE(plain(texts(w->Edit1)), (QStringList{"Undo", "Redo"}));
    QCOMPARE(w->View1->title(), QStringLiteral("&View"));
    QCOMPARE(plain(texts(w->View1)),
             (QStringList{"Zoom In", "Zoom Out", "Fit to Window", "Actual Size (100 %)"}));
    QCOMPARE(w->Tools1->title(), QStringLiteral("&Tools      "));
    QCOMPARE(plain(texts(w->Tools1)), (QStringList{"Overview", "Cell Picker", "Change Cell - Fast Mode",
                                                    "Change Cell - Normal Mode", "Make Photo Library\u2026", "-",
                                                    "Image Preprocess Tools"}));
    QCOMPARE(w->Help1->title(), QStringLiteral("&Help"));
    QCOMPARE(plain(texts(w->Help1)), (QStringList{"Zorbel Help", "QN Image Tools Help", "-", "Zorbel Home Page",
                                                   "Zorbel Support Forum", "-", "About"}));

    QCOMPARE(w->StatusPanels[0]->width(), 200);
    QCOMPARE(w->StatusPanels[1]->width(), 200);
    QCOMPARE(w->StatusPanels[2]->width(), 150);
    // The first three panels have fixed widths. The last has just a lower bound here.
    QVERIFY(w->StatusPanels[3]->width() >= 50);
    // Steps of a tenth and nine tenths of the view.
    QCOMPARE(w->MMHScroll->pageStep(), w->Workpanel->width() * 9 / 10);
    // Integer division rounds down, so a view 505 pixels high would give a step of 50. The page
    // step multiplies by 9 before dividing by 10, since 9 / 10 alone would be 0.
    QCOMPARE(w->MMVScroll->singleStep(), w->Workpanel->height() / 10);
    QCOMPARE(w->dd1->size(), w->Workpanel->size());
    // The timer ticks every 100 ms and brings the view to the screen. Tests that read the front
    // buffer call its handler themselves instead of waiting for a tick.
    QCOMPARE(w->interfacetimer->interval(), 100);
    QVERIFY(w->interfacetimer->isActive());
    zb::test::GrabIfAsked(*w, "main_window");
  }

  // Uses a canvas whose colours tell the position: red is x modulo 256 and green follows y in the
  // same way. Reading one pixel of the view therefore shows which canvas pixel landed there.
  void viewScrollsAndPans() {
    Start(studio->ProgramDir());
    App().Engine.MosaicCanvas = zb::test::GradientCanvas(2000, 1500);
    // The canvas was assigned directly, without a job, so the bars have to be given its size and
    // the view buffer drawn again by hand.
    w->ResetScrollBars(2000, 1500);
    w->RefreshView();
    const int W = w->Workpanel->width(), H = w->Workpanel->height();
    // The canvas is larger than the view in both directions, so the buffer is as large as the
    // view. With a smaller canvas it shrinks to the canvas.
    QCOMPARE(w->ViewBuffer.size(), QSize(W, H));
    QCOMPARE(w->View.VisibleRect, (TRect{0, 0, W, H}));
    // The bars range over the positions that show something new.
    QCOMPARE(w->MMHScroll->maximum(), 2000 - W);
    // The maximum is canvas minus view, not the canvas size: with a view 500 pixels high the last
    // useful position would be 1000.
    QCOMPARE(w->MMVScroll->maximum(), 1500 - H);

    // The horizontal bar at its maximum shows the canvas's end.
    w->MMHScroll->setValue(2000);
    // 2000 was asked for, but a scroll bar limits a value to its maximum, so the origin ends at
    // 2000 - W.
    QCOMPARE(w->View.ViewOriginX, 2000 - W);
    // The last column of the view must show canvas column 1999, whose red is 1999 - 7 * 256 = 207.
    QCOMPARE(QColor(w->ViewBuffer.pixel(W - 1, 0)).red(), (2000 - 1) % 256);
    w->MMHScroll->setValue(100);
    w->MMVScroll->setValue(200);
    QCOMPARE(w->View.ViewOriginX, 100);
    QCOMPARE(w->View.ViewOriginY, 200);
    // With the origin at (100, 200), view pixel (5, 7) shows canvas pixel (105, 207), hence red
    // 105 and green 207.
    QCOMPARE(QColor(w->ViewBuffer.pixel(5, 7)).red(), 105);
    QCOMPARE(QColor(w->ViewBuffer.pixel(5, 7)).green(), 207);

    // A right-button drag of (+50, +20): nothing moves before the release,
    // then the origin moves by (-50, -20) and the bars follow.
    QTest::mousePress(w->dd1, Qt::RightButton, {}, QPoint(200, 150));
    // The move alone must leave the origin at 100. The pan is worked out from press and release.
    QTest::mouseMove(w->dd1, QPoint(250, 170));
    QCOMPARE(w->View.ViewOriginX, 100);
    QTest::mouseRelease(w->dd1, Qt::RightButton, {}, QPoint(250, 170));
    // The picture follows the pointer, so the origin moves against the drag: 100 - 50 = 50 across
    // and 200 - 20 = 180 down.
    QCOMPARE(w->View.ViewOriginX, 50);
    QCOMPARE(w->View.ViewOriginY, 180);
    QCOMPARE(w->MMHScroll->value(), 50);
    QCOMPARE(w->MMVScroll->value(), 180);
    // A drag past the start is clamped to 0.
    QTest::mousePress(w->dd1, Qt::RightButton, {}, QPoint(10, 10));
    // This drag is (+290, +290) from the origin (50, 180), which would give (-240, -110). Both
    // values must end at 0.
    QTest::mouseRelease(w->dd1, Qt::RightButton, {}, QPoint(300, 300));
    QCOMPARE(w->View.ViewOriginX, 0);
    QCOMPARE(w->View.ViewOriginY, 0);
    // A middle click is a tool click, not a pan.
    w->MMHScroll->setValue(40);
    // Press and release lie 190 pixels apart, far enough that a pan would have moved the origin
    // from 40.
    QTest::mousePress(w->dd1, Qt::MiddleButton, {}, QPoint(10, 10));
    QTest::mouseRelease(w->dd1, Qt::MiddleButton, {}, QPoint(200, 200));
    QCOMPARE(w->View.ViewOriginX, 40);

    // A resize clamps the origin in both directions.
    w->MMVScroll->setValue(1500);
    w->MMHScroll->setValue(2000);
    // Both bars now stand at their ends, the one position where a larger view would reach past the
    // canvas.
    QCOMPARE(w->View.ViewOriginY, 1500 - H);
    // From 870 x 640 this adds 200 pixels each way, and all of it goes to the view. The last valid
    // origin therefore drops by 200 in each direction.
    w->resize(1070, 840);
    // The window system may deliver the new size later, so the check waits for it before the
    // origin is read.
    QTRY_COMPARE(w->Workpanel->height(), H + 200);
    QCOMPARE(w->View.ViewOriginY, 1500 - H - 200);
    QCOMPARE(w->View.ViewOriginX, 2000 - W - 200);
    QCOMPARE(w->ViewBuffer.size(), QSize(W + 200, H + 200));
  }

  // The opposite case to viewScrollsAndPans: the canvas fits into the view, so there is no
  // position but 0 and part of the screen lies outside the picture.
  void smallCanvasStaysAtTheOriginWithWhiteAround() {
    Start(studio->ProgramDir());
    App().Engine.MosaicCanvas = zb::test::GradientCanvas(300, 200);
    w->ResetScrollBars(300, 200);
    w->RefreshView();
    // Nothing to scroll: the bars have no room.
    QCOMPARE(w->MMHScroll->maximum(), 0);
    // Both bars range from 0 to 0, so asking for 300 or 200 leaves them at 0 and the origin with
    // them.
    w->MMHScroll->setValue(300);
    w->MMVScroll->setValue(200);
    QCOMPARE(w->View.ViewOriginX, 0);
    QCOMPARE(w->View.ViewOriginY, 0);
    QCOMPARE(w->ViewBuffer.size(), QSize(300, 200));
    w->interfacetimerTimer();
    // The front buffer covers the whole view, while ViewBuffer holds just the 300 x 200 of the
    // canvas. Pixel (350, 250) is beyond the canvas and white; (299, 199) is its last pixel, with
    // red 299 - 256 = 43.
    const QImage& screen = w->dd1->FrontBuffer();
    QCOMPARE(QColor(screen.pixel(350, 250)), QColor(Qt::white));
    QCOMPARE(QColor(screen.pixel(299, 199)).red(), 299 % 256);
  }

  // Cell outlines are drawn on the way to the screen from the flags of the cells, so changing a
  // flag or the active window shows at the next timer tick, with no new render job.
  void outlinesFollowTheFlags() {
    Start(studio->ProgramDir());
    // A black canvas, so that the yellow and green looked for below can come from outlines alone.
    App().Engine.MosaicCanvas = TBitmap32(400, 300, Color32(0, 0, 0));
    w->ResetScrollBars(400, 300);
    w->RefreshView();
    TZBLayer& layer = App().Engine.Project.Layer(2);
    layer.Enabled = 1;
    layer.Cells.resize(2);
    // Both cells are 40 pixels wide and start at y = 10, which is why the probe below takes just a
    // left edge. They are 50 pixels apart, so neither outline reaches into the other's range.
    layer.Cells[0].Rect = TRect{10, 10, 50, 40};
    layer.Cells[0].Placed = layer.Cells[0].Hovered = 1;
    layer.Cells[1].Rect = TRect{100, 10, 140, 40};
    layer.Cells[1].Placed = layer.Cells[1].Selected = 1;
    auto topEdgeHas = [&](int left, QColor colour) {
      // Draws afresh on each call, so the answer reflects the flags and the active window of this
      // moment. One matching pixel along the 40 is enough, so the outline need not be unbroken.
      w->interfacetimerTimer();
      for (int x = left; x < left + 40; ++x)
        if (QColor(w->dd1->FrontBuffer().pixel(x, 10)) == colour) return true;
      return false;
    };
    // The outline of a hovered cell depends on the window being active, so this must be settled
    // before the first probe.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(topEdgeHas(10, QColor(255, 255, 0)));
    QVERIFY(topEdgeHas(100, QColor(0, 255, 0)));
    // Another window in front: the hovered cell loses its outline.
    App().Overview->show();
    App().Overview->activateWindow();
    // Activation is granted by the window system in its own time. Probing earlier could still find
    // the yellow outline.
    QTRY_VERIFY(!w->isActiveWindow());
    QVERIFY(!topEdgeHas(10, QColor(255, 255, 0)));
    // Selection, unlike hovering, keeps its outline when the window is inactive.
    QVERIFY(topEdgeHas(100, QColor(0, 255, 0)));
  }

  // A tool can be chosen from the menu or by its button. Either way one button is down, the others
  // are up, and the view's mode matches.
  void toolButtonsAndMenuItemsSelectTools() {
    Start(studio->ProgramDir());
    w->ChangeCellFastMode1->trigger();
    QVERIFY(w->btfastcg->isChecked());
    QVERIFY(!w->btseltile->isChecked());
    QCOMPARE(w->View.ToolMode, TToolMode::ChangeFast);
    // The object names do not follow the modes: ChangeCellNormalMode1 selects PickCell, while
    // CellPicker1 further down selects CellInfo.
    w->ChangeCellNormalMode1->trigger();
    QVERIFY(w->btcgtile->isChecked());
    QCOMPARE(w->View.ToolMode, TToolMode::PickCell);
    w->CellPicker1->trigger();
    QVERIFY(w->btseltile->isChecked());
    QCOMPARE(w->View.ToolMode, TToolMode::CellInfo);
    QTest::mouseClick(w->btfastcg, Qt::LeftButton);
    QCOMPARE(w->View.ToolMode, TToolMode::ChangeFast);
    QTest::mouseClick(w->btfastcg, Qt::LeftButton);  // a down button stays down
    QVERIFY(w->btfastcg->isChecked());
  }

  // "Load" and "Open Project" reach the same loading but differ before it: the first checks the
  // version and starts in the documents folder, the second does neither.
  void loadChecksTheVersion() {
    Start(studio->ProgramDir());
    const fs::path zb8 = studio->CreateProject();
    const std::string name = App().Engine.Project.Projectname;

    // A version above 100 is refused.
    SetVersion(zb8, 101);
    // One queued file answers one file dialog. With the queue empty the dialog counts as
    // cancelled, which the last step of this test relies on.
    dialogs.files.push_back(QString::fromStdString(zb8.string()));
    w->SpeedButton3->click();
    QCOMPARE(dialogs.filters.back(), QStringLiteral("Zorbel8 Project file (*.zb8)"));
    QCOMPARE(dialogs.startDirs.back(),
             QString::fromStdString((studio->Root() / "Documents/DeroreDerivuz").string()) + "/");
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.back().text, QStringLiteral("This is not a Quenrow Home project"));
    QCOMPARE(dialogs.messages.back().caption, QStringLiteral("Error"));
    QVERIFY(!App().RenderRequested);
    // The refusal comes before loading, so the project in memory keeps the name it had.
    QCOMPARE(App().Engine.Project.Projectname, name);

    // "Open Project" has no check and starts in ProgramDir/projects.
    dialogs.files.push_back(QString::fromStdString(zb8.string()));
    w->OpenProject1->trigger();
    QCOMPARE(dialogs.startDirs.back(), QString::fromStdString((studio->ProgramDir() / "projects").string()));
    // project.ini still holds 101 here, so the request shows that this command ignores the
    // version.
    QVERIFY(App().RenderRequested);
    QCOMPARE(App().Engine.Project.Projectpath, zb8.parent_path().string());
    // The flag stays set until a job takes it. It is cleared by hand so that the next check sees a
    // new request, not this one.
    App().RenderRequested = false;

    // Without project.ini "Load" goes on as version 0.
    fs::remove(zb8.parent_path() / "project.ini");
    dialogs.files.push_back(QString::fromStdString(zb8.string()));
    w->SpeedButton3->click();
    // Still the one message from the refusal: a missing project.ini is no error.
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(App().RenderRequested);
    QVERIFY(App().RenderMonitor->Timer1->isActive());

    // A cancelled dialog changes nothing.
    App().RenderRequested = false;
    w->SpeedButton3->click();
    QVERIFY(!App().RenderRequested);
  }

  // A valid project is loaded first, so that there is something to lose. Each failed load must
  // then leave that project in memory and the file on disk as they were.
  void damagedOrVanishedProjectsAreNeverTouched() {
    Start(studio->ProgramDir());
    const fs::path zb8 = studio->CreateProject();
    dialogs.files.push_back(QString::fromStdString(zb8.string()));
    w->SpeedButton3->click();
    RunRequestedJob();
    // A copy, not a reference: it has to keep the old values if a failed load changes the engine's
    // project.
    const TzbProject07 before = App().Engine.Project;

    // A project.ZB8 that is not a project: a message, nothing loaded or written.
    const fs::path bad = studio->ProjectsDir() / "broken/project.ZB8";
    fs::create_directories(bad.parent_path());
    std::ofstream(bad, std::ios::binary) << std::string(8, '\xff');
    // The size alone would miss a rewrite with the same eight bytes, so the time of the last write
    // is compared too.
    const auto stamp = fs::last_write_time(bad);
    // The render job left its own message, which would upset the counts that follow.
    dialogs.messages.clear();
    dialogs.files.push_back(QString::fromStdString(bad.string()));
    w->SpeedButton3->click();
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Error"));
    QVERIFY(!App().RenderRequested);
    QCOMPARE(App().Engine.Project.Projectpath, before.Projectpath);
    QCOMPARE(fs::file_size(bad), std::uintmax_t(8));
    QCOMPARE(fs::last_write_time(bad), stamp);

    // A vanished project folder.
    dialogs.files.push_back(QString::fromStdString((studio->ProjectsDir() / "gone/project.ZB8").string()));
    w->SpeedButton3->click();
    QCOMPARE(dialogs.messages.size(), 2);
    QVERIFY(dialogs.messages[1].text.startsWith(QStringLiteral("Cannot open file ")));
    QCOMPARE(App().Engine.Project.Projectpath, before.Projectpath);
  }

  // The project file is deleted before each save, so that its presence afterwards tells whether
  // the command wrote it.
  void saveCommands() {
    Start(studio->ProgramDir());
    // No project folder: "Save" asks nothing.
    w->SpeedButton4->click();
    QVERIFY(dialogs.questions.isEmpty());

    const fs::path zb8 = studio->CreateProject();
    dialogs.files.push_back(QString::fromStdString(zb8.string()));
    w->SpeedButton3->click();
    RunRequestedJob();
    fs::remove(zb8);
    // "No" must leave the file missing, and "Yes" must bring it back.
    dialogs.answers = {false};
    w->SpeedButton4->click();
    QCOMPARE(dialogs.questions.back().text, QStringLiteral("Save changes to current project?"));
    QCOMPARE(dialogs.questions.back().caption, QStringLiteral("Caution"));
    QVERIFY(!fs::exists(zb8));
    dialogs.answers = {true};
    w->SpeedButton4->click();
    QVERIFY(fs::exists(zb8));
    fs::remove(zb8);
    w->SaveProject1->trigger();  // no question
    // The two questions are those of the two button clicks with a project loaded. The menu command
    // saved without adding a third.
    QCOMPARE(dialogs.questions.size(), 2);
    QVERIFY(fs::exists(zb8));

    // The picture, with the extension of the filter left selected.
    const fs::path picture = studio->Root() / "mosaic.picture.bmp";
    // The name has a dot, but ".picture" is not a picture format, so the extension is added to the
    // whole name: mosaic.picture.bmp.
    dialogs.files.push_back(QString::fromStdString((studio->Root() / "mosaic.picture").string()));
    w->SpeedButton5->click();
    QVERIFY(dialogs.filters.back().startsWith(QStringLiteral("Bitmaps (*.bmp);;")));
    TBitmap32 saved;
    LoadImageFile32(saved, picture);
    QCOMPARE(saved.Width(), 320);
    // The alpha byte is set to 255 on both sides, so the comparison is about red, green and blue
    // alone.
    QCOMPARE(saved.Pixel(100, 100) | 0xFF000000u, App().Engine.MosaicCanvas.Pixel(100, 100) | 0xFF000000u);
  }

  // Runs through the exports in one go: the refusal before anything is drawn, the picture formats,
  // the trimmed picture and the web mosaic. Message counts run on through the test, so an added
  // step that shows a message shifts the later checks.
  void exportsPicturesAndTheWebMosaic() {
    Start(studio->ProgramDir());
    // Nothing drawn yet.
    w->ExportWebMosaic1->trigger();
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].text, QStringLiteral("There is no drawn mosaic to export yet."));
    QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Export Web Mosaic"));

    dialogs.files.push_back(QString::fromStdString(studio->CreateProject().string()));
    w->SpeedButton3->click();
    RunRequestedJob();
    // A reference to the engine's canvas, used below as the truth for the saved pictures.
    const TBitmap32& canvas = App().Engine.MosaicCanvas;
    const int shown = int(dialogs.messages.size());  // with the monitor's "Mosaic Created"

    // The format follows the extension, else the filter left selected,
    // whose extension is added; BMP stays the default.
    struct TCase {
      const char* Name;
      const char* Filter;
      const char* Written;
      const char* Magic;
    };
    // Two cases show the rule: "b" has no extension, so the JPEG filter makes it b.jpg, while
    // d.jpeg keeps its own format although the PNG filter is selected. The file's first bytes are
    // checked, because a name alone would not prove the format.
    const TCase cases[] = {
        {"a.png", "", "a.png", "\x89PNG"},
        {"b", "JPEG pictures (*.jpg *.jpeg)", "b.jpg", "\xff\xd8\xff"},
        {"c", "TIFF pictures (*.tif *.tiff)", "c.tif", "II*"},
        {"d.jpeg", "PNG pictures (*.png)", "d.jpeg", "\xff\xd8\xff"},
        {"e", "Bitmaps (*.bmp)", "e.bmp", "BM"},
        {"f", "", "f.bmp", "BM"},
    };
    for (const TCase& c : cases) {
      dialogs.files.push_back(QString::fromStdString((studio->Root() / c.Name).string()));
      dialogs.chosenFilters.push_back(QString::fromLatin1(c.Filter));
      w->SavePictureAs1->trigger();
      std::ifstream in(studio->Root() / c.Written, std::ios::binary);
      std::string head(4, '\0');
      in.read(head.data(), 4);
      // rfind with position 0 can match just at the start, so this is a "begins with" test. It
      // suits signatures of two to four bytes.
      QVERIFY2(head.rfind(c.Magic, 0) == 0, c.Written);
    }
    // With the trim box ticked, the cells' area only (BMP as well).
    const TRect area = CellsArea(App().Engine.Project);
    for (const char* name : {"t.png", "t.bmp"}) {
      dialogs.files.push_back(QString::fromStdString((studio->Root() / name).string()));
      // Queued anew for each save, as one entry answers one dialog.
      dialogs.trims.push_back(true);
      w->SavePictureAs1->trigger();
      const QImage cut(QString::fromStdString((studio->Root() / name).string()));
      QCOMPARE(cut.size(), QSize(area.Width(), area.Height()));
      // The cut picture's top left pixel is the canvas pixel at the area's top left corner, which
      // catches a cut of the right size taken from the wrong place.
      QCOMPARE(cut.pixel(0, 0) | 0xFF000000u, canvas.Pixel(area.Left, area.Top) | 0xFF000000u);
    }
    QCOMPARE(dialogs.messages.size(), shown);  // no error
    const QImage png(QString::fromStdString((studio->Root() / "a.png").string()));
    QCOMPARE(png.size(), QSize(canvas.Width(), canvas.Height()));
    // First pixel, one inside, and the last pixel of the 320 x 240 canvas, so a shifted or flipped
    // picture would show.
    for (const QPoint p : {QPoint(0, 0), QPoint(100, 100), QPoint(319, 239)})
      QCOMPARE(png.pixel(p) | 0xFF000000u, canvas.Pixel(p.x(), p.y()) | 0xFF000000u);

    // The web mosaic into a new folder, with the viewer from the program
    // folder, its deepest level drawn twice the mosaic's size.
    fs::copy(ZB_WEB_VIEWER_DIR, studio->ProgramDir() / "web", fs::copy_options::recursive);
    const fs::path web = studio->Root() / "web";
    dialogs.folders.push_back(QString::fromStdString(web.string()));
    // An index into the list of details, counted from 0: entry 1 is "2 ×". The 320 pixels of the
    // mosaic then become 640 in mosaic.dzi, while cells.js keeps 320 x 240 and notes a detail of
    // 2.
    dialogs.items.push_back(1);
    w->ExportWebMosaic1->trigger();
    QCOMPARE(dialogs.messages.size(), shown + 1);
    QCOMPARE(dialogs.messages.back().text,
             QStringLiteral("The web mosaic is in %1: open index.html in a web browser.")
                 .arg(QString::fromStdString(web.string())));
    QCOMPARE(dialogs.itemLists.back().size(), 8);
    QCOMPARE(dialogs.itemLists.back()[1], QStringLiteral("2 \u00d7: each photo drawn 2 times its cell's size"));
    for (const char* f : {"index.html", "cells.js", "mosaic.dzi", "mosaic.jpg", "viewer/openseadragon.min.js"})
      QVERIFY2(fs::is_regular_file(web / f), f);
    const auto text = [](const fs::path& file) {
      std::ifstream in(file);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string table = text(web / "cells.js");
    QVERIFY(table.find("\"width\": 320, \"height\": 240") != std::string::npos);
    QVERIFY(table.find("\"detail\": 2,") != std::string::npos);
    QVERIFY(table.find("\"cells\": [0,0,") != std::string::npos);
    QVERIFY(text(web / "mosaic.dzi").find("Width=\"640\"") != std::string::npos);

    // Cancelling the choice of detail writes nothing.
    const fs::path cancelled = studio->Root() / "cancelled";
    dialogs.folders.push_back(QString::fromStdString(cancelled.string()));
    // A folder is queued but no detail, so the second dialog is the one that is cancelled. The
    // folder must not have been created by then.
    w->ExportWebMosaic1->trigger();
    QCOMPARE(dialogs.messages.size(), shown + 1);
    QVERIFY(!fs::exists(cancelled));

    // A folder of the user's is not written into.
    std::ofstream(studio->Root() / "notes.txt") << "mine";
    dialogs.folders.push_back(QString::fromStdString(studio->Root().string()));
    // A detail is chosen this time, so the refusal is due to the folder's contents and not to a
    // cancelled dialog.
    dialogs.items.push_back(0);
    w->ExportWebMosaic1->trigger();
    QCOMPARE(dialogs.messages.size(), shown + 2);
    QCOMPARE(dialogs.messages.back().caption, QStringLiteral("Error"));
    QVERIFY(dialogs.messages.back().text.contains(QStringLiteral("holds other files")));
    QVERIFY(!fs::exists(studio->Root() / "index.html"));
  }

  // A missing help file is reported, a missing folder is passed over, and what exists is handed to
  // the desktop. The scripted dialogs record the hand-over, so no real program is started.
  void helpFoldersAndWebCommands() {
    Start(studio->ProgramDir());
    w->sbhelp->click();
    w->QNImageToolsHelp1->trigger();
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(dialogs.messages[0].text, QStringLiteral("zb8help.pdf file is missing."));
    QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Caution"));
    QCOMPARE(dialogs.messages[1].text, QStringLiteral("Toolhelp.txt file is missing."));
    QCOMPARE(dialogs.messages[1].caption, QStringLiteral("Caution"));

    // The program is already running: the files are looked for when the command is given, not at
    // start-up, so creating them now is enough.
    std::ofstream(studio->ProgramDir() / "zb8help.pdf") << "%PDF";
    std::ofstream(studio->ProgramDir() / "toolhelp.txt") << "help";
    w->ZorbelHelp1->trigger();
    w->QNImageToolsHelp1->trigger();
    QCOMPARE(dialogs.openedDocuments,
             (QStringList{QString::fromStdString((studio->ProgramDir() / "zb8help.pdf").string()),
                          QString::fromStdString((studio->ProgramDir() / "toolhelp.txt").string())}));

    // Folders that do not exist are passed over silently.
    w->sbtool->click();
    w->SpeedButton2->click();
    QVERIFY(dialogs.openedFolders.isEmpty());
    fs::create_directories(studio->ProgramDir() / "toolkit");
    w->ImagePreprocessTools1->trigger();
    QCOMPARE(dialogs.openedFolders, QStringList{QString::fromStdString((studio->ProgramDir() / "toolkit").string())});

    w->ZorbelHomePage1->trigger();
    w->ZorbelSupportForum1->trigger();
    // No install settings were written for this test, so the addresses are the defaults of
    // TInstallSettings.
    QCOMPARE(dialogs.openedUrls, (QStringList{QString::fromStdString(TInstallSettings{}.HomePage),
                                              QString::fromStdString(TInstallSettings{}.SupportForum)}));
    // Still the two messages about missing files, so the silent folders and the successful
    // openings added none.
    QCOMPARE(dialogs.messages.size(), 2);
  }

  // Every call to the desktop that finds no program says so, naming what it
  // could not open.
  void desktopFailuresAreTold() {
    std::ofstream(studio->ProgramDir() / "zb8help.pdf") << "%PDF";
    std::ofstream(studio->ProgramDir() / "toolhelp.txt") << "help";
    fs::create_directories(studio->ProgramDir() / "toolkit");
    // Written before Start(). The second address has a scheme that is not a web one, to reach the
    // "not a web address" message in the last case.
    WriteInstallSettings(studio->ProgramDir(), TInstallSettings{"https://home.example/", "ftp://forum.example/"});
    Start(studio->ProgramDir());
    // From here on the desktop answers that it could not open what it was given.
    dialogs.desktopAnswer = false;
    // Built after Start(), because the rows hold pointers to the window's actions.
    const struct {
      QAction* action;
      QString named;
      const char* missing;
    } cases[] = {
        {w->ZorbelHelp1, QString::fromStdString((studio->ProgramDir() / "zb8help.pdf").string()), "no program"},
        {w->QNImageToolsHelp1, QString::fromStdString((studio->ProgramDir() / "toolhelp.txt").string()), "no program"},
        {w->ImagePreprocessTools1, QString::fromStdString((studio->ProgramDir() / "toolkit").string()), "no file manager"},
        {w->ZorbelHomePage1, QStringLiteral("https://home.example/"), "no web browser"},
        {w->ZorbelSupportForum1, QStringLiteral("ftp://forum.example/"), "not a web address"},
    };
    for (const auto& c : cases) {
      // The count is taken anew for each case, so every command must add exactly one message,
      // neither none nor two.
      const qsizetype before = dialogs.messages.size();
      c.action->trigger();
      QCOMPARE(dialogs.messages.size(), before + 1);
      QVERIFY2(dialogs.messages.last().text.contains(c.named) && dialogs.messages.last().text.contains(c.missing),
               qPrintable(dialogs.messages.last().text));
    }
  }

  // "Load": the status bar keeps nothing of the project before; a projects
  // folder that cannot be made is named before the dialog opens elsewhere.
  void loadStartsClean() {
    Start(studio->ProgramDir());
    w->SetStatusText(3, QStringLiteral("old-photo.jpg"));
    // Opens the project directly, with no file dialog, so the empty panels are the work of
    // OpenProject itself.
    QVERIFY(w->OpenProject(studio->CreateProject(), true));
    for (int p = 0; p < 4; ++p) QVERIFY(w->StatusText(p).isEmpty());

    const QByteArray documents = qgetenv("XDG_DOCUMENTS_DIR");
    // Directories cannot be created under /proc, so making the projects folder there fails
    // whatever the user's rights.
    qputenv("XDG_DOCUMENTS_DIR", QByteArray("/proc/no-documents-here"));
    w->SpeedButton3->click();
    // Put back before the checks, because a failing check leaves the function at once and later
    // tests would inherit the unusable folder.
    qputenv("XDG_DOCUMENTS_DIR", documents);
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages[0].text.contains("/proc/no-documents-here"), qPrintable(dialogs.messages[0].text));
  }

  // The counterpart to the defaults checked in helpFoldersAndWebCommands: with settings in the
  // program folder before start-up, those addresses win.
  void webAddressesComeFromTheInstallation() {
    WriteInstallSettings(studio->ProgramDir(), TInstallSettings{"https://home.example/", "https://forum.example/"});
    Start(studio->ProgramDir());
    w->ZorbelHomePage1->trigger();
    w->ZorbelSupportForum1->trigger();
    QCOMPARE(dialogs.openedUrls, (QStringList{"https://home.example/", "https://forum.example/"}));
  }

  // Goes through the windows opened from the main one and ends with "Exit", which has to come last
  // since it closes the main window.
  void newAsksFirstAndAboutShows() {
    Start(studio->ProgramDir());
    // No answer is queued, and the scripted dialog then says "No".
    w->SpeedButton1->click();
    QCOMPARE(dialogs.questions.size(), 1);
    QCOMPARE(dialogs.questions[0].text, QStringLiteral("Start New Mosaic Project?"));
    QCOMPARE(dialogs.questions[0].caption, QStringLiteral("Confirm"));
    QVERIFY(!App().SelectNew->isVisible());  // "No" starts nothing
    dialogs.answers = {true};
    w->NewProject1->trigger();
    QCOMPARE(dialogs.questions.size(), 2);
    QVERIFY(App().SelectNew->isVisible());
    // Not modal, so the main window stays usable while the chooser is open.
    QVERIFY(!App().SelectNew->isModal());
    App().SelectNew->hide();

    w->About1->trigger();
    Tfabout* about = App().About;
    QVERIFY(about->isVisible());
    QVERIFY(!about->isModal());
    QCOMPARE(about->ProductName->text(), QStringLiteral("Zorbel 8.0"));
    QVERIFY(about->ReleaseDate->text().contains(QStringLiteral("2026")));
    // The one version of the suite, as --version prints it.
    QVERIFY(about->findChild<QLabel*>(QStringLiteral("Comments"))
                ->text()
                .endsWith(QStringLiteral("version ") + QLatin1String(zb::kVersion)));
    QVERIFY(!about->Image1->pixmap().isNull());
    QVERIFY(!about->Image2->pixmap().isNull());
    QCOMPARE(about->btok->text(), QStringLiteral("Ok"));
    zb::test::GrabIfAsked(*about, "about_window");
    about->btok->click();
    QVERIFY(!about->isVisible());

    // "Exit" closes the main window; late resizes then draw nothing.
    w->Exit1->trigger();
    QVERIFY(!w->isVisible());
    // The flag tells resizes that still arrive after closing not to draw, and the stopped timer
    // ends the regular redraws.
    QVERIFY(w->View.Closing);
    QVERIFY(!w->interfacetimer->isActive());
  }

  // The same project is opened twice in separate programs. The first run has to render it, the
  // second finds it finished and shows the stored picture, so the pixels must have made the way
  // through output.bmp.
  void loadedProjectShowsItsPixels() {
    Start(studio->ProgramDir());
    const fs::path zb8 = studio->CreateProject();
    dialogs.files.push_back(QString::fromStdString(zb8.string()));
    w->SpeedButton3->click();
    RunRequestedJob();  // renders: stage 0 to 2
    QCOMPARE(dialogs.messages.back().text, QStringLiteral("Mosaic Created"));

    // Start again and load the rendered project: its picture is in the view.
    program.reset();
    Start(studio->ProgramDir());
    QVERIFY(w->OpenProject(studio->ProjectsDir() / zb8.parent_path().filename() / "project.ZB8", true));
    RunRequestedJob();
    // The message tells the two paths apart: "Mosaic Created" after rendering, "Mosaic Loaded"
    // when the finished picture was read.
    QCOMPARE(dialogs.messages.back().text, QStringLiteral("Mosaic Loaded"));
    TBitmap32 output;
    LoadPicture32(output, zb8.parent_path() / "output.bmp");
    // The mosaic is smaller than the view, so the buffer has the mosaic's size and view
    // coordinates equal picture coordinates.
    QCOMPARE(w->ViewBuffer.size(), QSize(320, 240));
    for (auto [x, y] : {std::pair{0, 0}, std::pair{17, 33}, std::pair{160, 120}, std::pair{319, 239}})
      QCOMPARE(w->ViewBuffer.pixel(x, y), output.Pixel(x, y) | 0xFF000000u);
    QVERIFY(App().Overview->isVisible());
    w->interfacetimerTimer();
    zb::test::GrabIfAsked(*w, "main_window_mosaic");
  }

  // The keys scroll the view as soon as a project is shown, however it was
  // opened, and never press a tool button.
  void keysScrollTheViewAtOnceAfterOpening_data() {
    // Qt Test pairs this function with the test of the same name without "_data" and runs that
    // test once per row, with init() and cleanup() around each.
    QTest::addColumn<bool>("fromRecentList");
    QTest::newRow("Load") << false;
    QTest::newRow("recent list") << true;
  }
  void keysScrollTheViewAtOnceAfterOpening() {
    QFETCH(bool, fromRecentList);
    const fs::path zb8 = studio->CreateProject();
    if (fromRecentList) {
      // A first program stores the project in the recent list and is then destroyed. The second
      // must find it there, so the list has to outlive the program.
      Start(studio->ProgramDir());
      w->RememberProject(zb8);
      program.reset();
    }
    Start(studio->ProgramDir());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    if (fromRecentList) {
      w->RecentProjects1->actions().at(0)->trigger();
    } else {
      dialogs.files.push_back(QString::fromStdString(zb8.string()));
      // A real mouse click instead of click(), because it can move the keyboard focus to the
      // button, which is the situation under test.
      QTest::mouseClick(w->SpeedButton3, Qt::LeftButton);
    }
    RunRequestedJob();
    // The mosaic's window has the keyboard again, the overview beside it.
    QVERIFY(App().Overview->isVisible());
    QTRY_VERIFY(w->isActiveWindow());
    // 320 x 240 zoomed in until it is larger than the view, by the buttons.
    while (w->View.Zoom < 4) QTest::mouseClick(w->sbzoomin, Qt::LeftButton);
    // At zoom 4 the mosaic measures 1280 x 960, more than the whole window, so both bars have
    // room. They start from 0, which makes one key press equal exactly one single step.
    w->MMHScroll->setValue(0);
    w->MMVScroll->setValue(0);
    const int questions = int(dialogs.questions.size()), messages = int(dialogs.messages.size());
    // As the window system delivers them: to the widget with the focus.
    QTest::keyClick(w->windowHandle(), Qt::Key_Down);
    QCOMPARE(w->MMVScroll->value(), w->MMVScroll->singleStep());
    QVERIFY(w->View.VisibleRect.Top > 0);
    QTest::keyClick(w->windowHandle(), Qt::Key_Right);
    QCOMPARE(w->MMHScroll->value(), w->MMHScroll->singleStep());
    // Space or Return would press a button that has the focus. Unchanged counts of questions and
    // messages show that none was pressed.
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return}) QTest::keyClick(w->windowHandle(), k);
    QCOMPARE(int(dialogs.questions.size()), questions);
    QCOMPARE(int(dialogs.messages.size()), messages);
    QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->dd1));
    QVERIFY(w->btseltile->isChecked());  // no arrow walked along the tools
    // A tool button given the focus by any means hands it to the view.
    w->btfastcg->setFocus();
    // The focus may be handed on after setFocus() has returned, so the check waits for it.
    QTRY_COMPARE(w->focusWidget(), static_cast<QWidget*>(w->dd1));
  }

  // While a job draws, no save of the picture writes the unfinished canvas.
  void picturesAreRefusedDuringARender() {
    // A finished job comes first, so that there is a complete canvas and the refusal is due to the
    // running state, not to a missing picture.
    Start(studio->ProgramDir());
    dialogs.files.push_back(QString::fromStdString(studio->CreateProject().string()));
    w->SpeedButton3->click();
    RunRequestedJob();
    struct TCase {
      const char* Name;
      const char* Filter;
      bool Button;  // "Save .bmp", else "Save Picture As"
    };
    const TCase cases[] = {
        {"a", "", true},
        {"b.bmp", "", true},
        {"c", "Bitmaps (*.bmp)", false},
        {"d.png", "PNG pictures (*.png)", false},
        {"e", "TIFF pictures (*.tif *.tiff)", false},
    };
    // Set by hand to stand for a job in progress. No job runs, so the commands can be given from
    // this thread and the flag must be cleared again afterwards.
    App().Engine.Running = true;
    for (const TCase& c : cases) {
      // Assigned, not appended: an entry left over from one case would otherwise answer the next.
      dialogs.files = {QString::fromStdString((studio->Root() / c.Name).string())};
      dialogs.chosenFilters = {QString::fromLatin1(c.Filter)};
      const int shown = int(dialogs.messages.size());
      if (c.Button)
        w->SpeedButton5->click();
      else
        w->SavePictureAs1->trigger();
      QCOMPARE(int(dialogs.messages.size()), shown + 1);
      QCOMPARE(dialogs.messages.back().text,
               QStringLiteral("The mosaic is still being drawn: export it when the render job has ended."));
      QCOMPARE(dialogs.messages.back().caption, QStringLiteral("Caution"));
    }
    App().Engine.Running = false;
    // Checks the names both as typed and with the extension the filter would have added, so a file
    // under either name is noticed.
    for (const char* written : {"a", "a.bmp", "b.bmp", "c", "c.bmp", "d.png", "e", "e.tif"})
      QVERIFY2(!fs::exists(studio->Root() / written), written);
  }

  // Only what can be opened is taken, and whatever the opening says comes
  // after the drop has returned.
  void dropsTakeOnlyProjects() {
    Start(studio->ProgramDir());
    const fs::path zb8 = studio->CreateProject();
    const fs::path empty = studio->Root() / "no project";
    fs::create_directories(empty);
    const fs::path damaged = studio->Root() / "damaged" / "project.ZB8";
    fs::create_directories(damaged.parent_path());
    // Three hundred bytes that are no project under the right file name. The drop is accepted on
    // the name and the damage is found when the file is opened.
    std::ofstream(damaged, std::ios::binary) << std::string(300, '\xe1');
    struct TCase {
      const char* What;
      QList<fs::path> Files;
      bool Taken;
      const char* Message;  // begins the message shown after the drop
    };
    // Taken and Message are separate: the damaged file is accepted as a drop and then reported.
    // Two projects are refused even though each could be opened alone.
    const TCase cases[] = {
        {"project file", {zb8}, true, nullptr},
        {"project folder", {zb8.parent_path()}, true, nullptr},
        {"damaged project file", {damaged}, true, "Damaged project file "},
        {"picture", {studio->MainImage}, false, nullptr},
        {"folder without a project", {empty}, false, nullptr},
        {"two projects", {zb8, zb8}, false, nullptr},
    };
    for (const TCase& c : cases) {
      App().RenderRequested = false;
      const int shown = int(dialogs.messages.size());
      // The events below keep just a pointer to this data, so it must live until both have been
      // sent.
      QMimeData data;
      QList<QUrl> urls;
      for (const fs::path& f : c.Files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
      data.setUrls(urls);
      QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      // The event starts as refused, so an accepted state afterwards can come from the window's
      // handler alone.
      enter.setAccepted(false);
      QApplication::sendEvent(w, &enter);
      QVERIFY2(enter.isAccepted() == c.Taken, c.What);
      QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      drop.setAccepted(false);
      QApplication::sendEvent(w, &drop);
      QVERIFY2(drop.isAccepted() == c.Taken, c.What);
      QVERIFY2(int(dialogs.messages.size()) == shown, c.What);  // nothing inside the drop
      QVERIFY2(!App().RenderRequested, c.What);
      // Runs the opening that the drop put off. Before this line neither a message nor a render
      // request may exist.
      QCoreApplication::processEvents();
      // A request is due when the drop was taken and no message is expected: yes for the two good
      // projects, no for the damaged one, which is taken but fails to load.
      QVERIFY2(App().RenderRequested == (c.Taken && !c.Message), c.What);
      QVERIFY2(int(dialogs.messages.size()) == shown + (c.Message ? 1 : 0), c.What);
      if (c.Message) QVERIFY2(dialogs.messages.back().text.startsWith(QLatin1String(c.Message)), c.What);
    }
    App().RenderRequested = false;
  }

  // The tool bar shows every button at the window's narrowest.
  void toolBarWholeAtTheNarrowestWindow() {
    Start(studio->ProgramDir());
    w->resize(100, 600);
    QTRY_VERIFY(w->width() < 870 + 100);
    // The zoom buttons are checked. right() is the last pixel inside a button, so being less than
    // the panel's width means no part is cut off.
    for (QToolButton* b : {w->sbzoomin, w->sbzoomout, w->sbzoomfit, w->sbzoom100})
      QVERIFY2(b->geometry().right() < w->Panel1->width(), qPrintable(b->text()));
    zb::test::GrabIfAsked(*w, "main_window_narrowest");
  }

  // The progress bar is full when the job says it is done.
  void barIsFullAtTheDoneMessage() {
    Start(studio->ProgramDir());
    QList<int> bars;
    // The bar is read inside the callback, at the moment of the message, because by the end of the
    // job it might show something else.
    dialogs.onMessage = [&](const zb::test::ScriptedZorbelDialogs::Message&) {
      bars << App().RenderMonitor->pbar->value();
    };
    const fs::path zb8 = studio->CreateProject();
    QVERIFY(w->OpenProject(zb8, true));
    RunRequestedJob();
    // The same project again: the first job rendered it, so this one loads it, and the bar must be
    // full on both paths.
    QVERIFY(w->OpenProject(zb8, true));
    RunRequestedJob();
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(dialogs.messages[0].text, QStringLiteral("Mosaic Created"));
    QCOMPARE(dialogs.messages[1].text, QStringLiteral("Mosaic Loaded"));
    QCOMPARE(bars, (QList<int>{100, 100}));
    // The callback refers to the local list, so it is removed before that list goes out of scope.
    dialogs.onMessage = nullptr;
  }

  // Turns a folder argument into its project file and opens it. What must result is the same as
  // after "Load": a requested job and the project's folder as Projectpath.
  void projectOnTheCommandLine() {
    const fs::path zb8 = studio->CreateProject();
    Start(studio->ProgramDir());
    // A folder names its project.ZB8, opened as "Load" does.
    QVERIFY(w->OpenProject(zb::ProjectFileFromArgument(zb8.parent_path()), true));
    QVERIFY(App().RenderRequested);
    QCOMPARE(App().Engine.Project.Projectpath, zb8.parent_path().string());
  }
};

// Provides main() with a QApplication and runs the slots. The .moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
