// SPDX-License-Identifier: GPL-3.0-or-later
// The cell photo picker on the offscreen platform, over a small rendered
// project.
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "app/windows/zorbel_app.h"
#include "gui_test_support.h"
#include "viewer/windows/cell_picker.h"
#include "viewer/cell_studio.h"

namespace zb {

// Renders a small project once, then drives one picker window through its life: its fixed layout,
// opening on a cell, scrolling, choosing a photo, and closing when the layers change. The slots
// share that window and run in the order they are declared, so the choosing and closing tests need
// the cell opened by openShowsTheBestFourAndScrolls. Two callbacks record status texts and canvas
// changes in members, and the tests read these totals without resetting them.
class TestCellPicker : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  test::ScriptedZorbelDialogs dialogs_;
  TRandom random_{9};
  TZorbelApp app_;
  Tftileimgpicker* picker_ = nullptr;
  std::vector<TStatusTexts> statuses_;
  int canvasChanges_ = 0;

  // Looks the cell up afresh on each call and returns a reference into the project, so a test that
  // compares before and after must copy it first. Needs a picker open on a cell.
  TLayerCell& Cell() {
    return app_.Engine.Project.Layer(picker_->Picker.PickerLayer).Cells[std::size_t(picker_->Picker.PickerCell)];
  }
  // A point of a round cell of layer 2 with at least `least` candidates.
  QPoint CellPoint(int least) {
    // Tries every seventh cell with a separate probe, which leaves picker_ untouched. The count is
    // read only after Open succeeds. Gives (-1, -1) when no cell qualifies, so callers check x
    // first.
    const TZBLayer& l = app_.Engine.Project.Layer(2);
    for (int i = 0; i < l.CellCount; i += 7) {
      const TLayerCell& c = l.Cells[std::size_t(i)];
      const QPoint p((c.Rect.Left + c.Rect.Right) / 2, (c.Rect.Top + c.Rect.Bottom) / 2);
      TCellPicker probe(app_.CellTools);
      if (c.Placed && probe.Open(p.x(), p.y()) && probe.PickerCount >= least) return p;
    }
    return QPoint(-1, -1);
  }
  static bool Grey(const QLabel* image) {
    const QImage shown = image->pixmap().toImage();
    // Samples every ninth pixel both ways, 15 x 15 points of a 128 x 128 picture; a detail between
    // them would go unseen.
    for (int y = 0; y < shown.height(); y += 9)
      for (int x = 0; x < shown.width(); x += 9)
        if (shown.pixel(x, y) != qRgb(128, 128, 128)) return false;
    return shown.size() == QSize(128, 128);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    app_.Dialogs = &dialogs_;
    testing::CellStudio studio(dir_.path().toStdString());
    studio.Render(app_.Engine, random_);
    picker_ = new Tftileimgpicker(app_);
    picker_->OnStatus = [this](const TStatusTexts& t) { statuses_.push_back(t); };
    picker_->OnCanvasChanged = [this] { ++canvasChanges_; };
  }
  // The window has no parent to delete it, and it was built on app_, so it goes while app_ still
  // exists.
  void cleanupTestCase() { delete picker_; }

  void layout() {
    QCOMPARE(picker_->windowTitle(), QStringLiteral("Select one form these images."));
    QCOMPARE(picker_->size(), QSize(601, 214));
    QVERIFY(picker_->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(picker_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(test::Control<QLabel>(picker_, "Label1")->text(), QStringLiteral("Compatible Images for selected tile:"));
    const char* images[] = {"Image0", "Image1", "Image2", "Image3"};
    const int lefts[] = {16, 160, 304, 448};
    for (int s = 0; s < 4; ++s)
      QCOMPARE(test::Control<QLabel>(picker_, images[s])->geometry(), QRect(lefts[s], 32, 128, 128));
    for (const char* label : {"Label3", "Label4", "Label5", "Label6"}) QVERIFY(test::Control<QLabel>(picker_, label));
    QCOMPARE(test::Control<QScrollBar>(picker_, "ScrollBar1")->pageStep(), 0);
  }

  void openShowsTheBestFourAndScrolls() {
    // Five candidates are the fewest that fill all four slots and still leave something to scroll.
    const QPoint p = CellPoint(5);
    QVERIFY(p.x() >= 0);
    QVERIFY(picker_->OpenCellPicker(p.x(), p.y()));
    QVERIFY(picker_->isVisible());
    const int count = picker_->Picker.PickerCount;
    QCOMPARE(picker_->lbtotalcount->text(), QStringLiteral("Total Count =%1").arg(count));
    // The bar runs one step past the last full view: with 5 candidates the maximum is 2, so the
    // slots hold 2, 3, 4 and nothing.
    QCOMPARE(picker_->ScrollBar1->maximum(), count - 3);
    QCOMPARE(picker_->ScrollBar1->value(), 0);
    QCOMPARE(picker_->Label3->text(), QString::fromStdString(AbsoluteDifferenceText(picker_->Picker.PickerCandidates[0].Diff)));
    // Each label on one line under its picture, clear of the next one,
    // also with the widest figure.
    for (int s = 0; s < 4; ++s) {
      QLabel* label = picker_->findChild<QLabel*>(QStringLiteral("Label%1").arg(s + 3));
      const QString widest = QStringLiteral("Absolute Difference: 255");
      QVERIFY(!label->wordWrap());
      QVERIFY(label->fontMetrics().horizontalAdvance(widest) <= label->contentsRect().width());
      if (s < 3) QVERIFY(label->geometry().right() < picker_->findChild<QLabel*>(QStringLiteral("Image%1").arg(s + 1))->geometry().left());
    }
    QVERIFY(!Grey(picker_->Image3));

    // At the end of the bar the last slot is empty and grey; a click there
    // does nothing.
    picker_->ScrollBar1->setValue(picker_->ScrollBar1->maximum());
    QCOMPARE(picker_->Picker.PickerFirst, count - 3);
    QCOMPARE(picker_->Label5->text(),
             QString::fromStdString(AbsoluteDifferenceText(picker_->Picker.PickerCandidates[std::size_t(count - 1)].Diff)));
    QCOMPARE(picker_->Label6->text(), QString());
    QVERIFY(Grey(picker_->Image3));
    const TLayerCell before = Cell();
    QTest::mouseClick(picker_->Image3, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(std::memcmp(&before, &Cell(), sizeof before) == 0);
    // Still empty here, so neither opening the picker nor the click on the empty slot sent a
    // status.
    QVERIFY(statuses_.empty());

    QDir().mkpath(QDir::tempPath() + "/zb_looks");
    picker_->grab().save(QDir::tempPath() + "/zb_looks/cell_picker.png");
  }

  void aClickPutsThePhotoIntoTheCellAndTheListStays() {
    picker_->ScrollBar1->setValue(1);
    // The slot adds to the scroll position: the bar at 1 and a click on Image1, the second slot,
    // give candidate 2.
    const MatchCandidate chosen = picker_->Picker.PickerCandidates[2];
    const int count = picker_->Picker.PickerCount;
    QTest::mouseClick(picker_->Image1, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(Cell().PhotoIndex, chosen.PhotoIndex);
    QCOMPARE(canvasChanges_, 1);
    QCOMPARE(int(statuses_.size()), 1);
    QCOMPARE(statuses_.back().Panels[2], FinalDifferenceText(Cell()));
    QCOMPARE(statuses_.back().Panels[3], "file name: " + app_.Engine.RenderCellImgList[std::size_t(chosen.PhotoIndex)]);
    QVERIFY(picker_->isVisible());
    QCOMPARE(picker_->Picker.PickerCount, count);
    QVERIFY(app_.CellTools.HasUnsavedEdits());
  }

  void closesWhenTheLayersAreRebuilt() {
    QVERIFY(picker_->isVisible());
    // Only the counter changes; no call tells the picker. It has to notice by itself while the
    // wait below runs the event loop.
    ++app_.Engine.LayoutGeneration;
    QTRY_VERIFY_WITH_TIMEOUT(!picker_->isVisible(), 2000);
    QCOMPARE(picker_->Picker.PickerCount, 0);
    QCOMPARE(picker_->lbtotalcount->text(), QStringLiteral("Total Count =0"));
    QVERIFY(Grey(picker_->Image0));
  }
};

}  // namespace zb

QTEST_MAIN(zb::TestCellPicker)
#include "test_cell_picker.moc"
