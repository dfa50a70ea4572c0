// SPDX-License-Identifier: GPL-3.0-or-later
// The point editor through its pictures and buttons: drawn when shown,
// dragging a point past its neighbour, "Default", "Save", "Load" and
// "Apply".
#include <QScreen>
#include <QtTest>

#include "foundation/file_io.h"
#include "mode_test_app.h"

namespace zb::test {

class TestPointEditor : public QObject {
  Q_OBJECT

 private slots:
  void opensOnTheProgramWideSetAndDraws() {
    TModeTestApp t;
    Tfpedit& e = *t.pedit;
    QTest::mouseClick(t.inter->Button3, Qt::LeftButton);
    QVERIFY(e.isVisible());
    QCOMPARE(e.windowTitle(), QStringLiteral("Point Editor"));
    QCOMPARE(e.size(), QSize(567, 430));
    // In the middle of the screen, as the other windows open.
    const QRect screen = e.screen()->availableGeometry();
    QVERIFY2((e.geometry().center() - screen.center()).manhattanLength() < 60,
             qPrintable(QStringLiteral("%1,%2").arg(e.geometry().x()).arg(e.geometry().y())));
    QCOMPARE(e.Label1->text(), QStringLiteral("Alpha Mainimg Points Setup"));
    QCOMPARE(e.ApplyTarget(), &t.inter->WorkingProject());
    // Drawn as soon as it is shown, not at the first mouse event.
    QVERIFY(!e.img1->pixmap().isNull());
    QVERIFY(!e.img2->pixmap().isNull());
    QCOMPARE(e.State().WorkPoints, t.app.AlphaPoints);

    // Opened again on the other curve while still showing.
    QTest::mouseClick(t.inter->Button1, Qt::LeftButton);
    QCOMPARE(e.Label1->text(), QStringLiteral("Color Enhance Points Setup"));
    QCOMPARE(e.State().WorkPoints, t.app.EnhancePoints);
    // The default enhance curve's bars: 10 high at j = 10, 78 at j = 200.
    const QImage bars = e.img2->pixmap().toImage();
    auto barHeight = [&](int j) {
      int h = 0;
      while (h < 256 && bars.pixelColor(j, 255 - h) != QColor(Qt::white)) ++h;
      return h;
    };
    QCOMPARE(barHeight(10), 11);   // rows 255 down to 245
    QCOMPARE(barHeight(200), 79);  // rows 255 down to 177
  }

  void dragReordersAndFollowsTheSlot() {
    TModeTestApp t;
    Tfpedit& e = *t.pedit;
    t.app.EnhancePoints = kStartWorkPoints;
    e.OpenPointEditor(TCurveKind::Enhance, &t.inter->WorkingProject());
    // Point 2 (64, 30) is at (64, 226) in the picture.
    QTest::mousePress(e.img1, Qt::LeftButton, {}, QPoint(66, 228));
    QCOMPARE(e.State().DragPoint, 2);
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 100), QPointF(e.img1->mapToGlobal(QPoint(150, 100))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.img1, &move);
    QCOMPARE(e.State().WorkPoints,
             (TCurvePoints{{{0, 30}, {128, 60}, {150, 156}, {192, 30}, {255, 30}}}));
    QTest::mouseRelease(e.img1, Qt::LeftButton, {}, QPoint(150, 100));
    QCOMPARE(e.State().DragPoint, -1);
    // The program-wide set follows every redraw.
    QCOMPARE(t.app.EnhancePoints, e.State().WorkPoints);
  }

  void filesAndApply() {
    TModeTestApp t;
    Tfpedit& e = *t.pedit;
    TzbProject07& target = t.inter->WorkingProject();
    e.OpenPointEditor(TCurveKind::Alpha, &target);

    // Save writes the 40 bytes of the points, with the mode's filter.
    const fs::path saved = t.dir.path() / "mine";
    t.dialogs.files.push_back(QString::fromStdString(saved.string()));
    QTest::mouseClick(e.Button4, Qt::LeftButton);
    QVERIFY(t.dialogs.filters.last().startsWith("*MainImage Alpha Config.amc"));
    QCOMPARE(t.dialogs.startDirs.last(),
             QString::fromStdString((t.Bin() / "config" / "enhance").string()));
    QCOMPARE(ReadFileBytes(t.dir.path() / "mine.amc").size(), std::size_t(40));

    // Load, then Apply at once: the loaded points are applied.
    const TCurvePoints loaded = {{{1, 9}, {40, 20}, {90, 30}, {140, 40}, {220, 50}}};
    WriteCurveFile(t.dir.path() / "b.amc", loaded);
    t.dialogs.files.push_back(QString::fromStdString((t.dir.path() / "b.amc").string()));
    QTest::mouseClick(e.Button5, Qt::LeftButton);
    QCOMPARE(t.app.AlphaPoints, loaded);
    QTest::mouseClick(e.btapply, Qt::LeftButton);
    QCOMPARE(target.AlphaPoints, loaded);
    QVERIFY(!e.isVisible());

    // Default reloads default.amc; a missing default file leaves the points.
    e.OpenPointEditor(TCurveKind::Alpha, &target);
    QTest::mouseClick(e.btdefault, Qt::LeftButton);
    TCurvePoints defaults{};
    ReadCurveFile(t.Bin() / "config" / "enhance" / "default.amc", defaults);
    QCOMPARE(e.State().WorkPoints, defaults);
    fs::remove(t.Bin() / "config" / "enhance" / "default.amc");
    t.app.AlphaPoints = loaded;
    e.OpenPointEditor(TCurveKind::Alpha, &target);
    QTest::mouseClick(e.btdefault, Qt::LeftButton);
    QCOMPARE(e.State().WorkPoints, loaded);
  }
};

}  // namespace zb::test

QTEST_MAIN(zb::test::TestPointEditor)
#include "test_point_editor.moc"
