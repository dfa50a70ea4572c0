// SPDX-License-Identifier: GPL-3.0-or-later
// The overview window: the worked example, the indicator switch and colour,
// an empty canvas and a resize.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>

#include "app/windows/startup.h"
#include "gui_test_support.h"
#include "gui_test_support_studio.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/overview_window.h"

using namespace zb;
using zb::test::Control;

class TestOverview : public QObject {
  Q_OBJECT

  std::unique_ptr<zb::test::TestStudio> studio;
  zb::test::ScriptedZorbelDialogs dialogs;
  std::unique_ptr<TZorbelProgram> program;
  Tfoverview* o = nullptr;

  TZorbelApp& App() { return program->App; }
  // Gives Image1 an area of w x h.
  void SetImageArea(int w, int h) {
    o->resize(w, h + o->Panel1->height());
    QTRY_COMPARE(o->Image1->size(), QSize(w, h));
  }
  QColor At(int x, int y) const { return QColor(o->Picture().pixel(x, y)); }

 private slots:
  void init() {
    studio = std::make_unique<zb::test::TestStudio>();
    dialogs = {};
    program = std::make_unique<TZorbelProgram>(studio->ProgramDir(), dialogs);
    program->MainWindow().show();
    o = App().Overview;
  }
  void cleanup() { program.reset(); }

  void windowAsDesigned() {
    QCOMPARE(o->windowTitle(), QStringLiteral("OverView"));
    QCOMPARE(o->size(), QSize(315, 323));
    QVERIFY(o->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(o->Panel1->height(), 41);
    QCOMPARE(Control<QCheckBox>(o, "cbindicator")->text(), QStringLiteral("Indicator"));
    QVERIFY(o->cbindicator->isChecked());
    QCOMPARE(Control<QPushButton>(o, "Button1")->text(), QStringLiteral("change indicator color"));
    QCOMPARE(o->IndicatorColor, QColor(Qt::black));
    // Before any mosaic: nothing shown.
    o->show();
    QVERIFY(o->Picture().isNull());
    // Never so narrow that the button's caption is cut.
    o->resize(60, 300);
    QApplication::processEvents();
    QVERIFY(o->Button1->width() >= o->Button1->sizeHint().width());
    QVERIFY(o->Button1->geometry().right() < o->Panel1->width());
    zb::test::GrabIfAsked(*o, "overview_narrowest");
  }

  void workedExampleAndIndicator() {
    App().Engine.MosaicCanvas = TBitmap32(4096, 2048, Color32(255, 255, 255));
    o->show();
    SetImageArea(256, 256);
    program->MainWindow().View.VisibleRect = TRect{0, 0, 842, 474};
    o->UpdateOverview();
    QCOMPARE(o->Picture().size(), QSize(256, 128));
    // The frame (0, 0, 52, 29): its last column is 51, its last row 28.
    QCOMPARE(At(51, 0), QColor(Qt::black));
    QCOMPARE(At(0, 28), QColor(Qt::black));
    QCOMPARE(At(51, 28), QColor(Qt::black));
    QCOMPARE(At(52, 0), QColor(Qt::white));
    QCOMPARE(At(0, 29), QColor(Qt::white));
    QCOMPARE(At(20, 10), QColor(Qt::white));

    // Off: the picture only; on again: the frame at once.
    QTest::mouseClick(o->cbindicator, Qt::LeftButton);
    QVERIFY(!o->cbindicator->isChecked());
    QCOMPARE(At(51, 0), QColor(Qt::white));
    QTest::mouseClick(o->cbindicator, Qt::LeftButton);
    QCOMPARE(At(51, 0), QColor(Qt::black));

    // A new colour is used at once; a cancelled dialog keeps it.
    dialogs.colors = {QColor(255, 0, 0), std::nullopt};
    o->Button1->click();
    QCOMPARE(At(51, 0), QColor(255, 0, 0));
    o->Button1->click();
    QCOMPARE(o->IndicatorColor, QColor(255, 0, 0));

    // Resizing rescales at once.
    SetImageArea(512, 400);
    QCOMPARE(o->Picture().size(), QSize(512, 256));
    zb::test::GrabIfAsked(*o, "overview");
  }

  void followsTheMainView() {
    App().Engine.MosaicCanvas = TBitmap32(2000, 1000, Color32(200, 200, 200));
    TForm1& w = program->MainWindow();
    w.ResetScrollBars(2000, 1000);
    w.sboverview->click();
    QVERIFY(o->isVisible());
    SetImageArea(400, 400);
    w.MMHScroll->setValue(1000);  // the view refreshes the visible overview
    const double s = 0.2;
    const int left = int(w.View.VisibleRect.Left * s);
    QCOMPARE(w.View.VisibleRect.Left, 1000);
    QCOMPARE(At(left, 0), QColor(Qt::black));
    QCOMPARE(At(left - 1, 0), QColor(200, 200, 200));

    // A change of the whole canvas (a job's refresh) reaches the overview
    // through the view.
    App().Engine.MosaicCanvas.Clear(Color32(10, 20, 30));
    w.CanvasRedrawn();
    QCOMPARE(At(left - 1, 0), QColor(10, 20, 30));
    w.MMHScroll->setValue(0);
    QCOMPARE(At(0, 0), QColor(Qt::black));
    QCOMPARE(At(left, 0), QColor(10, 20, 30));
  }
};

QTEST_MAIN(TestOverview)
#include "test_overview.moc"
