// SPDX-License-Identifier: GPL-3.0-or-later
// The three cell tools driven through clicks on the main window's view of a
// small rendered project: Cell Info, a fast change, the picker; then the
// edits saved on the close question and seen again after reopening.
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <cstring>

#include "app/startup.h"
#include "gui_test_support.h"
#include "gui_test_support_studio.h"
#include "render/windows/render_monitor.h"
#include "viewer/cell_picker.h"
#include "viewer/cell_studio.h"
#include "viewer/main_window.h"
#include "viewer/mosaic_view.h"

namespace fs = std::filesystem;
using namespace zb;

class TestCellToolsView : public QObject {
  Q_OBJECT

  zb::test::TestStudio studio;
  zb::test::ScriptedZorbelDialogs dialogs;
  std::unique_ptr<TZorbelProgram> program;
  TForm1* w = nullptr;
  TRandom random{21};
  fs::path zb8;

  TZorbelApp& App() { return program->App; }
  TzbProject07& Project() { return App().Engine.Project; }

  void Start() {
    program = std::make_unique<TZorbelProgram>(studio.ProgramDir(), dialogs);
    w = &program->MainWindow();
    App().RenderMonitor->PauseMilliseconds = 0;
    App().Engine.Random = &random;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
  }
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
    const TZBLayer& l = Project().Layer(2);
    for (int i = 5; i < l.CellCount; i += 3) {
      const TLayerCell& c = l.Cells[std::size_t(i)];
      const int x = (c.Rect.Left + c.Rect.Right) / 2, y = (c.Rect.Top + c.Rect.Bottom) / 2;
      if (!c.Placed || x >= w->dd1->width() || y >= w->dd1->height()) continue;
      TCellPicker probe(App().CellTools);
      if (probe.Open(x, y) && probe.PickerCount >= least) return TCellRef{2, i};
    }
    return TCellRef{};
  }
  void CheckViewShowsCanvas(const QPoint& p) {
    QCOMPARE(w->ViewBuffer.pixel(p), App().Engine.MosaicCanvas.Pixel(p.x(), p.y()) | 0xFF000000u);
  }

 private slots:
  void initTestCase() {
    testing::CellStudio cells(studio.Root() / "cells");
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
    int hovered = 0;
    for (const TZBLayer& l : Project().Layers)
      for (const TLayerCell& cell : l.Cells) hovered += cell.Hovered;
    QCOMPARE(hovered, 1);
  }

  void cellInfoFillsTheStatusBar() {
    QVERIFY(w->btseltile->isChecked());
    const TCellRef c = PickableCell(1);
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
    const TCellRef c = PickableCell(4);
    QVERIFY(c.Layer == 2);
    const int old = CellOf(c).PhotoIndex;
    const QPoint p = SurfacePoint(c);
    for (int i = 0; i < 20 && CellOf(c).PhotoIndex == old; ++i) QTest::mouseClick(w->dd1, Qt::LeftButton, {}, p);
    QVERIFY(CellOf(c).PhotoIndex != old);
    QCOMPARE(w->StatusText(3), QStringLiteral("file name: ") +
                                   QString::fromStdString(App().Engine.RenderCellImgList[std::size_t(CellOf(c).PhotoIndex)]));
    CheckViewShowsCanvas(p);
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
    std::vector<TLayerCell> cells;
    for (const TLayerCell& c : Project().Layer(2).Cells) cells.push_back(c);
    const TBitmap32 canvas = App().Engine.MosaicCanvas;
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
};

QTEST_MAIN(TestCellToolsView)
#include "test_cell_tools_view.moc"
