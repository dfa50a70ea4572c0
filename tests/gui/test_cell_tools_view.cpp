// SPDX-License-Identifier: GPL-3.0-or-later
// The three cell tools driven through clicks on the main window's view of a
// small rendered project: Cell Info, a fast change, the picker; then the
// edits saved on the close question and seen again after reopening, the
// reports after "Save", and photos deleted since the render.
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QStatusBar>
#include <QToolButton>
#include <cstring>
#include <set>

#include "app/windows/startup.h"
#include "gui_test_support.h"
#include "gui_test_support_studio.h"
#include "render/reports.h"
#include "render/windows/render_monitor.h"
#include "viewer/windows/cell_picker.h"
#include "viewer/cell_studio.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/mosaic_view.h"

// GCC 12 warns, falsely, of overlapping copies inside std::string's
// operators where it inlines them into this file (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace fs = std::filesystem;
using namespace zb;

class TestCellToolsView : public QObject {
  Q_OBJECT

  zb::test::TestStudio studio;
  // Outlives every program built on it, so its list of questions keeps growing over restarts; the
  // tests that count questions depend on this.
  zb::test::ScriptedZorbelDialogs dialogs;
  std::unique_ptr<TZorbelProgram> program;
  // Borrowed from program: it dangles after program.reset() until Start sets it again.
  TForm1* w = nullptr;
  // The engine gets a pointer to this, set anew in each Start, so the sequence goes on over a
  // restart instead of beginning again.
  TRandom random{21};
  fs::path zb8;

  TZorbelApp& App() { return program->App; }
  TzbProject07& Project() { return App().Engine.Project; }

  // A QVERIFY that fails in here leaves only this helper; the test that called it runs on. The
  // same holds for the other helpers below.
  void Start() {
    program = std::make_unique<TZorbelProgram>(studio.ProgramDir(), dialogs);
    w = &program->MainWindow();
    App().RenderMonitor->PauseMilliseconds = 0;
    App().Engine.Random = &random;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
  }
  // OpenProject only requests the job. Calling the timer's handler directly runs it now, so the
  // project is ready for use when this returns.
  void Open() {
    QVERIFY(w->OpenProject(zb8, false));
    QVERIFY(App().RenderRequested);
    App().RenderMonitor->Timer1Timer();
    QVERIFY(App().RenderMonitor->LastJobSucceeded());
  }
  // The surface point over the middle of a cell.
  QPoint SurfacePoint(const TCellRef& c) {
    const TRect& r = Project().Layer(c.Layer).Cells[std::size_t(c.Index)].Rect;
    return QPoint((r.Left + r.Right) / 2 - w->View.ViewOriginX, (r.Top + r.Bottom) / 2 - w->View.ViewOriginY);
  }
  TLayerCell& CellOf(const TCellRef& c) { return Project().Layer(c.Layer).Cells[std::size_t(c.Index)]; }
  // A visible round cell of layer 2 for which the picker lists at least
  // `least` photos.
  TCellRef PickableCell(int least) {
    // Tries every third cell from number 5 on with a probe of its own, so the program's picker
    // window is not disturbed. If none fits, the result is a default TCellRef, which the tests
    // catch by asking for layer 2.
    const TZBLayer& l = Project().Layer(2);
    for (int i = 5; i < l.CellCount; i += 3) {
      const TLayerCell& c = l.Cells[std::size_t(i)];
      const int x = (c.Rect.Left + c.Rect.Right) / 2, y = (c.Rect.Top + c.Rect.Bottom) / 2;
      // Canvas coordinates are held against the size of the surface, which is right only while the
      // view stands at the canvas's origin.
      if (!c.Placed || x >= w->dd1->width() || y >= w->dd1->height()) continue;
      TCellPicker probe(App().CellTools);
      if (probe.Open(x, y) && probe.PickerCount >= least) return TCellRef{2, i};
    }
    return TCellRef{};
  }
  // Uses one point for both the view and the canvas, so it too needs the view at the origin. The
  // alpha bits are set on the canvas side because only the colours are to be compared.
  void CheckViewShowsCanvas(const QPoint& p) {
    QCOMPARE(w->ViewBuffer.pixel(p), App().Engine.MosaicCanvas.Pixel(p.x(), p.y()) | 0xFF000000u);
  }
  QString PhotoPath(int photo) {
    return QString::fromStdString(App().Engine.RenderCellImgList[std::size_t(photo)]);
  }
  // Clicks with "Change " on the cell until it shows another photo.
  void ChangeUntilAnotherPhoto(const TCellRef& c) {
    w->btfastcg->click();
    const int old = CellOf(c).PhotoIndex;
    // A click may leave the same photo in place, hence the repeats; the limit of 20 keeps a tool
    // that does nothing from looping forever.
    for (int i = 0; i < 20 && CellOf(c).PhotoIndex == old; ++i)
      QTest::mouseClick(w->dd1, Qt::LeftButton, {}, SurfacePoint(c));
    QVERIFY(CellOf(c).PhotoIndex != old);
  }
  void Reopen() {
    // Start alone would build the new program before the assignment destroys the old one, and two
    // would exist at once over the same folder.
    program.reset();
    Start();
    Open();
  }

 private slots:
  void initTestCase() {
    testing::CellStudio cells(studio.Root() / "cells");
    // Only the path is kept: the project under test is the one read back from disk by Open, not
    // this object.
    TzbProject07 scratch;
    std::vector<std::string> list;
    zb8 = cells.Create(scratch, list);
    Start();
    Open();
  }
  void cleanupTestCase() { program.reset(); }

  void hoverMarksTheCellUnderTheMouse() {
    const TCellRef c = PickableCell(1);
    QVERIFY(c.Layer == 2);
    QTest::mouseMove(w->dd1, SurfacePoint(c));
    QCOMPARE(CellOf(c).Hovered, 1);
    // The sum runs over the cells of all layers, so a mark left on a second cell would give 2.
    int hovered = 0;
    for (const TZBLayer& l : Project().Layers)
      for (const TLayerCell& cell : l.Cells) hovered += cell.Hovered;
    QCOMPARE(hovered, 1);
  }

  void cellInfoFillsTheStatusBar() {
    QVERIFY(w->btseltile->isChecked());
    const TCellRef c = PickableCell(1);
    // A copy from before the click, to show below that asking about a cell leaves its photo alone.
    const TLayerCell before = CellOf(c);
    const QPoint p = SurfacePoint(c);
    QTest::mouseClick(w->dd1, Qt::LeftButton, {}, p);
    const TLayerCell& cell = CellOf(c);
    QCOMPARE(w->StatusText(0), QStringLiteral("Cell Position: x%1 y%2").arg(cell.Rect.Left).arg(cell.Rect.Top));
    QVERIFY(w->StatusText(1).startsWith(QStringLiteral("Good pic count = ")));
    QCOMPARE(w->StatusText(2), QStringLiteral("Final Difference: %1").arg(cell.ErrorAfter));
    QCOMPARE(w->StatusText(3),
             QStringLiteral("file name: ") + QString::fromStdString(App().Engine.RenderCellImgList[std::size_t(cell.PhotoIndex)]));
    QCOMPARE(cell.Selected, 1);
    QCOMPARE(cell.PhotoIndex, before.PhotoIndex);
    QVERIFY(!App().CellTools.HasUnsavedEdits());
    // The next outline tick draws the selected cell in lime.
    w->interfacetimerTimer();
    bool lime = false;
    for (int x = cell.Rect.Left; x < cell.Rect.Right; ++x)
      lime |= QColor(w->dd1->FrontBuffer().pixel(x, cell.Rect.Top)) == QColor(0, 255, 0);
    QVERIFY(lime);
  }

  void changeGivesTheCellAnotherPhoto() {
    w->btfastcg->click();
    // Four candidates leave the tool other photos to choose from than the one already placed.
    const TCellRef c = PickableCell(4);
    QVERIFY(c.Layer == 2);
    const int old = CellOf(c).PhotoIndex;
    const QPoint p = SurfacePoint(c);
    for (int i = 0; i < 20 && CellOf(c).PhotoIndex == old; ++i) QTest::mouseClick(w->dd1, Qt::LeftButton, {}, p);
    QVERIFY(CellOf(c).PhotoIndex != old);
    QCOMPARE(w->StatusText(3), QStringLiteral("file name: ") +
                                   QString::fromStdString(App().Engine.RenderCellImgList[std::size_t(CellOf(c).PhotoIndex)]));
    CheckViewShowsCanvas(p);
    // The whole canvas is compared, not just the clicked point, so a stray pixel painted outside
    // the cell would show as well.
    QVERIFY(App().Engine.MosaicCanvas == testing::FreshPage(App().Engine, 0, 0));
    QVERIFY(App().CellTools.HasUnsavedEdits());
  }

  void pickCellOpensThePickerAndAChoiceChangesTheCell() {
    w->btcgtile->click();
    const TCellRef c = PickableCell(3);
    QVERIFY(c.Layer == 2);
    const QPoint p = SurfacePoint(c);
    QTest::mouseClick(w->dd1, Qt::LeftButton, {}, p);
    Tftileimgpicker* picker = App().TileImgPicker;
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->Picker.PickerLayer, c.Layer);
    QCOMPARE(picker->Picker.PickerCell, c.Index);
    QCOMPARE(picker->lbtotalcount->text(), QStringLiteral("Total Count =%1").arg(picker->Picker.PickerCount));
    QCOMPARE(w->StatusText(0), QStringLiteral("Cell Position: x%1 y%2").arg(CellOf(c).Rect.Left).arg(CellOf(c).Rect.Top));

    // Read before the click. The picker has just been opened and not scrolled, so Image2 stands
    // for candidate 2.
    const int photo = picker->Picker.PickerCandidates[2].PhotoIndex;
    QTest::mouseClick(picker->Image2, Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(CellOf(c).PhotoIndex, photo);
    QCOMPARE(w->StatusText(2), QStringLiteral("Final Difference: %1").arg(CellOf(c).ErrorAfter));
    QCOMPARE(w->StatusText(3), QStringLiteral("file name: ") +
                                   QString::fromStdString(App().Engine.RenderCellImgList[std::size_t(photo)]));
    CheckViewShowsCanvas(p);
    QVERIFY(picker->isVisible());
    zb::test::GrabIfAsked(*w, "main_window_cell_tools");
  }

  void editsAreSavedOnTheCloseQuestionAndComeBack() {
    // Cells and canvas are copied because the program that owns them is destroyed before they are
    // compared. The edits in them come from the two tests before.
    std::vector<TLayerCell> cells;
    for (const TLayerCell& c : Project().Layer(2).Cells) cells.push_back(c);
    const TBitmap32 canvas = App().Engine.MosaicCanvas;
    // Answers the question that close() will ask with "yes"; it must be queued before the call.
    dialogs.answers.push_back(true);
    w->close();
    QCOMPARE(dialogs.questions.size(), 1);
    QCOMPARE(dialogs.questions.back().text, QStringLiteral("Save changes to current project?"));
    QCOMPARE(dialogs.questions.back().caption, QStringLiteral("Caution"));
    QVERIFY(!App().CellTools.HasUnsavedEdits());

    program.reset();
    Start();
    Open();
    QCOMPARE(int(Project().Layer(2).Cells.size()), int(cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i)
      QCOMPARE(Project().Layer(2).Cells[i].PhotoIndex, cells[i].PhotoIndex);
    QVERIFY(App().Engine.MosaicCanvas == canvas);
    // Nothing to save: closing asks nothing.
    w->close();
    QCOMPARE(dialogs.questions.size(), 1);
  }

  // "Save" after a change: the five reports are those a render writes for
  // the layout read back from the saved files.
  void saveWritesTheReportsOfTheSavedLayout() {
    // The test before ended by closing the window, so a new program is needed.
    Reopen();
    const fs::path folder = zb8.parent_path();
    const char* reports[] = {"PositionTable.txt", "FileUsageCounter.txt", "FinalDiff.txt", "TilePlan.txt",
                             "stat.bmp"};
    const TCellRef c = PickableCell(4);
    QVERIFY(c.Layer == 2);
    // Builds the cell's line as it stands at the time of the call: a cell at 40, 20 with photo 7
    // gives x40y20fid7. The line end belongs to the text, since otherwise fid7 would also be found
    // in fid71.
    const auto lineOf = [&] {
      const TLayerCell& cell = CellOf(c);
      return "x" + std::to_string(cell.Rect.Left) + "y" + std::to_string(cell.Rect.Top) + "fid" +
             std::to_string(cell.PhotoIndex) + "\r\n";
    };
    const std::string oldLine = lineOf();
    // Without this check, the old line's absence after saving would prove nothing.
    QVERIFY(zb::test::ReadAll(folder / "PositionTable.txt").find(oldLine) != std::string::npos);
    ChangeUntilAnotherPhoto(c);
    const int photo = CellOf(c).PhotoIndex;
    const std::string newLine = lineOf();
    dialogs.answers.push_back(true);
    w->SpeedButton4->click();
    QCOMPARE(dialogs.questions.back().text, QStringLiteral("Save changes to current project?"));
    QVERIFY(!App().CellTools.HasUnsavedEdits());
    const std::string table = zb::test::ReadAll(folder / "PositionTable.txt");
    QVERIFY(table.find(newLine) != std::string::npos);
    QVERIFY(table.find(oldLine) == std::string::npos);

    // From here Project() is the layout read from disk. The reference c still works because it
    // holds only a layer and an index.
    Reopen();
    QCOMPARE(CellOf(c).PhotoIndex, photo);
    const fs::path fresh = studio.Root() / "reports-of-the-saved-layout";
    fs::create_directories(fresh);
    // Written to a folder of their own, so the files saved by the program stay as they are for the
    // comparison, which is byte by byte.
    WriteRenderReports(Project(), App().Engine.LibInfo, App().Engine.RenderCellImgList, fresh);
    for (const char* r : reports) QVERIFY2(zb::test::ReadAll(folder / r) == zb::test::ReadAll(fresh / r), r);
  }

  // Photos deleted after the render: the reopened project never places one
  // of them, and a photo deleted while it is open is named as missing.
  void photosGoneSinceTheRenderAreNeverPlaced() {
    const std::vector<std::string> photos = App().Engine.RenderCellImgList;
    const TCellRef c = PickableCell(1);
    QVERIFY(c.Layer == 2);
    const int first = CellOf(c).PhotoIndex;
    std::set<int> gone = {first};
    for (int i = 0; i < int(photos.size()); i += 2) gone.insert(i);
    for (int i : gone) QVERIFY(fs::remove(photos[std::size_t(i)]));
    const auto placedReadable = [&](const TCellRef& cell) {
      QVERIFY(CellOf(cell).Placed);
      QVERIFY2(!gone.count(CellOf(cell).PhotoIndex), qPrintable(PhotoPath(CellOf(cell).PhotoIndex)));
      QVERIFY(QFile::exists(PhotoPath(CellOf(cell).PhotoIndex)));
    };

    Reopen();
    // The cell whose photo is gone is empty, and the monitor said why.
    QVERIFY(!CellOf(c).Placed);
    QVERIFY(App().RenderMonitor->rendermemo->toPlainText().contains(
        QStringLiteral("Skipped photo: %1: the file is missing or cannot be read")
            .arg(QString::fromStdString(photos[std::size_t(first)]))));

    // "Change " on a cell still shown: every photo it places can be read.
    const TCellRef d = PickableCell(4);
    QVERIFY(d.Layer == 2);
    w->btfastcg->click();
    for (int click = 0; click < 12; ++click) {
      QTest::mouseClick(w->dd1, Qt::LeftButton, {}, SurfacePoint(d));
      placedReadable(d);
      if (QTest::currentTestFailed()) return;
      QCOMPARE(w->StatusText(3), QStringLiteral("file name: ") + PhotoPath(CellOf(d).PhotoIndex));
    }

    // "Pick Cell": no gone photo among the candidates; a choice places it.
    w->btcgtile->click();
    QTest::mouseClick(w->dd1, Qt::LeftButton, {}, SurfacePoint(d));
    Tftileimgpicker* picker = App().TileImgPicker;
    QVERIFY(picker->isVisible());
    QVERIFY(picker->Picker.PickerCount >= 4);
    for (int k = 0; k < picker->Picker.PickerCount; ++k)
      QVERIFY(!gone.count(picker->Picker.PickerCandidates[std::size_t(k)].PhotoIndex));
    QTest::mouseClick(picker->Image1, Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(CellOf(d).PhotoIndex, picker->Picker.PickerCandidates[1].PhotoIndex);
    placedReadable(d);
    if (QTest::currentTestFailed()) return;
    // A candidate whose file goes while the picker is open is not placed,
    // and the status bar says why.
    const int shown = CellOf(d).PhotoIndex;
    int slot = 0;
    while (slot < 4 && picker->Picker.PickerCandidates[std::size_t(slot)].PhotoIndex == shown) ++slot;
    QVERIFY(slot < 4);
    const int lost = picker->Picker.PickerCandidates[std::size_t(slot)].PhotoIndex;
    QVERIFY(fs::remove(photos[std::size_t(lost)]));
    gone.insert(lost);
    TPreviewImage* const images[] = {picker->Image0, picker->Image1, picker->Image2, picker->Image3};
    QTest::mouseClick(images[slot], Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(CellOf(d).PhotoIndex, shown);
    QCOMPARE(w->StatusText(3), QStringLiteral("Not placed: the photo %1 is missing").arg(PhotoPath(lost)));
    picker->close();

    // "Cell Info" on a cell whose own photo was deleted while the project
    // is open; "Change " then never gives it back.
    QVERIFY(fs::remove(photos[std::size_t(shown)]));
    gone.insert(shown);
    w->btseltile->click();
    QTest::mouseClick(w->dd1, Qt::LeftButton, {}, SurfacePoint(d));
    QCOMPARE(w->StatusText(3), QStringLiteral("file name: ") + PhotoPath(shown) +
                                   QStringLiteral(" - the photo is missing, the cell is drawn empty"));
    // Too long for the panel, the text is shortened in the middle: the note
    // at its end stays in sight.
    const QLabel* panel = w->StatusPanels[3];
    QVERIFY(panel->text().endsWith(QStringLiteral("drawn empty")));
    QVERIFY(panel->text().size() < w->StatusText(3).size());
    QVERIFY(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width());
    QCOMPARE(panel->toolTip(), w->StatusText(3));
    w->btfastcg->click();
    for (int click = 0; click < 6; ++click) {
      QTest::mouseClick(w->dd1, Qt::LeftButton, {}, SurfacePoint(d));
      placedReadable(d);
      if (QTest::currentTestFailed()) return;
    }
  }
  // A job stopped after the layout was saved and before the cells were
  // drawn: the tools say why they do nothing, and Save writes nothing,
  // until a render has drawn the mosaic.
  void afterStopTheToolsWaitForADrawnMosaic() {
    program.reset();
    Start();
    const fs::path project = studio.CreateProject();
    const QMetaObject::Connection stop = connect(&App(), &TZorbelShared::LogLine, this, [this](const QString& line) {
      if (line == QLatin1String("============Project Saved============")) App().Engine.StopRequested = true;
    });
    QVERIFY(w->OpenProject(project, true));
    App().RenderMonitor->Timer1Timer();
    disconnect(stop);
    QVERIFY(!App().RenderMonitor->LastJobSucceeded());
    QVERIFY(!App().Engine.MosaicDrawn);
    const TCellRef c = [&] {
      const TZBLayer& l = Project().Layer(1);
      for (int i = 0; i < l.CellCount; ++i)
        if (l.Cells[std::size_t(i)].Placed) return TCellRef{1, i};
      return TCellRef{};
    }();
    QCOMPARE(c.Layer, 1);
    const TLayerCell before = CellOf(c);
    const QPoint p = SurfacePoint(c);
    const std::uint32_t pixel = App().Engine.MosaicCanvas.Pixel(p.x(), p.y());
    const QString why = QStringLiteral(
        "The mosaic was not drawn to its end (the render was stopped or failed): open the project again to "
        "render it, then change its cells.");
    for (QToolButton* tool : {w->btseltile, w->btfastcg, w->btcgtile}) {
      tool->click();
      w->STbar->clearMessage();
      QTest::mouseClick(w->dd1, Qt::LeftButton, {}, p);
      QCOMPARE(w->STbar->currentMessage(), why);
      QVERIFY(w->StatusText(0).isEmpty());
      QCOMPARE(CellOf(c).Selected, before.Selected);
      QCOMPARE(CellOf(c).PhotoIndex, before.PhotoIndex);
      QCOMPARE(App().Engine.MosaicCanvas.Pixel(p.x(), p.y()), pixel);
      QVERIFY(!App().TileImgPicker->isVisible());
    }
    zb::test::GrabIfAsked(*w, "main_window_after_stop");

    // Save and Save Project say why and write nothing; neither does a picture.
    const fs::path dir = project.parent_path();
    auto listing = [&] {
      std::set<std::pair<std::string, fs::file_time_type>> files;
      for (const fs::directory_entry& e : fs::directory_iterator(dir)) files.emplace(e.path().filename(), e.last_write_time());
      return files;
    };
    const auto files = listing();
    const int questions = int(dialogs.questions.size());
    dialogs.answers = {true, true};
    const int shown = int(dialogs.messages.size());
    w->SpeedButton4->click();
    w->SaveProject1->trigger();
    dialogs.files = {QString::fromStdString((dir / "picture.bmp").string())};
    w->SpeedButton5->click();
    QCOMPARE(int(dialogs.questions.size()), questions);
    QCOMPARE(int(dialogs.messages.size()), shown + 3);
    for (int m = shown; m < shown + 3; ++m) {
      QCOMPARE(dialogs.messages[m].caption, QStringLiteral("Caution"));
      QVERIFY(dialogs.messages[m].text.startsWith(QLatin1String("The mosaic was not drawn to its end")));
    }
    QVERIFY(listing() == files);
    dialogs.answers.clear();
    dialogs.files.clear();

    // Rendered to its end, the tools act again.
    QVERIFY(w->OpenProject(project, true));
    App().RenderMonitor->Timer1Timer();
    QVERIFY(App().RenderMonitor->LastJobSucceeded());
    w->btseltile->click();
    QTest::mouseClick(w->dd1, Qt::LeftButton, {}, SurfacePoint(c));
    QVERIFY(w->StatusText(0).startsWith(QLatin1String("Cell Position: ")));
  }
};

QTEST_MAIN(TestCellToolsView)
#include "test_cell_tools_view.moc"
