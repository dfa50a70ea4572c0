// SPDX-License-Identifier: GPL-3.0-or-later
// The mode chooser and the three mode windows driven through their
// controls: the size calculator's worked examples, the photo selection and
// its counts, the options and the brief, the refusals of Create, and one
// whole road per mode (chooser, window, Create, render) whose project equals
// the one `zorbel-cli create` makes from the same choices.
#include <QListWidget>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include "cli/cli_project.h"
#include "gui_test_support_studio.h"
#include "app/windows/startup.h"
#include "viewer/windows/main_window.h"
#include "foundation/file_io.h"
#include "library/catalogue.h"
#include "mode_test_app.h"
#include "model/project_files.h"
#include "render/render_job.h"

namespace zb::test {
namespace {


// Each test builds a TModeTestApp, which holds the chooser, the mode windows, the engine and
// scripted dialogs, and works the widgets as a user would. Dialog answers are queued before the
// click that needs them, and messages and questions are read back afterwards. The early tests
// check figures and texts on one window, while the last ones follow a project from the chooser
// through Create into the engine and on to the rendered files. Fields need care: setText() alone
// does not finish an edit, so the helper here also presses Return, which makes the line edit
// report that editing has ended.
void Enter(QLineEdit* field, const QString& text) {
  field->setText(text);
  QTest::keyClick(field, Qt::Key_Return);
}

// The path is queued first because the click asks the dialog object for a file at once; with an
// empty queue the same click counts as a cancelled dialog.
void LoadMain(TModeTestApp& t, TModeWindow& w) {
  t.dialogs.files.push_back(QString::fromStdString(t.MainImage().string()));
  QTest::mouseClick(w.btloadmain, Qt::LeftButton);
}

// Lists direct sub-folders only. With the error code a missing parent gives an empty result
// instead of an exception, so "no project was created" can be checked even when the projects
// folder was never made.
std::vector<fs::path> Folders(const fs::path& parent) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(parent, ec))
    if (e.is_directory()) found.push_back(e.path());
  return found;
}

}  // namespace

class TestModeWindows : public QObject {
  Q_OBJECT

 private slots:
  void beginnerSizeCalculator() {
    TModeTestApp t;
    Tfbeginner& w = *t.beginner;
    w.PrepareShow();
    w.cbpsiChange();
    // A2 at 96 PPI without a main image: the page only.
    QCOMPARE(w.SizeControls().Page, (TSize{2244, 1584}));
    // The page is already worked out, but the mosaic keeps 1024 x 1024 until there is an image
    // whose shape it can follow.
    QCOMPARE(w.lbmosaicsize->text(), QStringLiteral("1024 x 1024 Pixels"));
    QCOMPARE(w.epwi->isEnabled(), false);

    LoadMain(t, w);
    QCOMPARE(w.lbmainsize->text(), QStringLiteral("1600 x 1200"));
    // The height as a share of the width: 1200 / 1600 = 75 / 100.
    QCOMPARE(w.lbaspect1->text(), QStringLiteral("75 / 100"));
    QCOMPARE(w.lbmainfilename->text(), QStringLiteral("beach.jpg"));
    QVERIFY(!w.f2img1->pixmap().isNull());
    QVERIFY(!w.Image1->pixmap().isNull());
    // The image is fitted inside the 2244 x 1584 page. The height is the tighter side, so the
    // width becomes 1584 x 1600 / 1200 = 2112.
    QCOMPARE(w.lbmosaicsize->text(), QStringLiteral("2112 x 1584 Pixels"));
    QCOMPARE(w.WorkingProject().CropMainImage, std::uint8_t(0));
    // Cancelling the dialog later keeps the image and still recomputes.
    w.WorkingProject().MosaicWidth = 1;
    // No file is queued, so this is the cancelled dialog. The width of 1 planted above must be
    // overwritten by the recomputation.
    QTest::mouseClick(w.btloadmain, Qt::LeftButton);
    QCOMPARE(w.lbmainfilename->text(), QStringLiteral("beach.jpg"));
    QCOMPARE(w.WorkingProject().MosaicWidth, 2112);
    w.cbmainuse->setCurrentIndex(1);  // crop
    QCOMPARE(w.lbmosaicsize->text(), QStringLiteral("2244 x 1584 Pixels"));
    QCOMPARE(w.WorkingProject().CropMainImage, std::uint8_t(1));
    // Crop and stretch both fill the page and give the same size, so only the flag in the project
    // tells them apart.
    w.cbmainuse->setCurrentIndex(2);  // stretch
    QCOMPARE(w.lbmosaicsize->text(), QStringLiteral("2244 x 1584 Pixels"));
    QCOMPARE(w.WorkingProject().CropMainImage, std::uint8_t(0));
    // The other orientation swaps the page sides. The landscape button puts them back for the
    // sizes below.
    w.RadioButton2->setChecked(true);
    QCOMPARE(w.lbmosaicsize->text(), QStringLiteral("1584 x 2244 Pixels"));
    w.rblandscape->setChecked(true);

    w.cbppi->setCurrentIndex(0);  // 72
    w.cbpsi->setCurrentIndex(0);  // Letter
    // 11 x 72 = 792 and 8.5 x 72 = 612.
    QCOMPARE(w.lbmosaicsize->text(), QStringLiteral("792 x 612 Pixels"));
    w.cbpsi->setCurrentIndex(19);  // B4
    QCOMPARE(w.lbmosaicsize->text(), QStringLiteral("999 x 711 Pixels"));
    // Cells at 72 PPI.
    w.ecw->setValue(48);
    w.ech->setValue(36);
    // Figures are cut, not rounded: 48 / 72 = 0.666 shows as 0.66. The centimetres come from the
    // uncut value, 0.6667 x 2.54 = 1.693, shown as 1.69; starting from 0.66 would give 1.67.
    QCOMPARE(w.lbcwi->text(), QStringLiteral("0.66 Inch"));
    QCOMPARE(w.lbchi->text(), QStringLiteral("0.5 Inch"));
    QCOMPARE(w.lbcwm->text(), QStringLiteral("1.69 CM"));
    QCOMPARE(w.lbchm->text(), QStringLiteral("1.27 CM"));
    QCOMPARE(w.lbcaspect->text(), QStringLiteral("Cell Aspect Ratio = 1.33"));
    QVERIFY(w.lbcellcount->text().endsWith(" cell images will be used to create final mosaic."));

    // Custom 50 x 30 inch at 96 PPI: the width is cut back to the limit.
    w.cbppi->setCurrentIndex(1);
    w.cbpsi->setCurrentIndex(21);
    QVERIFY(w.epwi->isEnabled());
    // Set without Return, so nothing is finished here; the Return in the width field below makes
    // the window read both fields.
    w.ephi->setText(QStringLiteral("30"));
    Enter(w.epwi, QStringLiteral("50"));
    QCOMPARE(w.epwi->text(), QStringLiteral("40"));
    // 40 x 96 = 3840 and 30 x 96 = 2880. The image use is still stretch, so the mosaic below
    // equals the page.
    QCOMPARE(w.SizeControls().Page, (TSize{3840, 2880}));
    QCOMPARE(w.lbmosaicsize->text(), QStringLiteral("3840 x 2880 Pixels"));
    // A separator line behaves like the custom entry.
    w.cbpsi->setCurrentIndex(3);
    QVERIFY(w.epwi->isEnabled());
    QCOMPARE(w.lbmosaicsize->text(), QStringLiteral("3840 x 2880 Pixels"));

    // A field without a number: a message, and the earlier results stay.
    QVERIFY(t.dialogs.messages.isEmpty());
    Enter(w.ephi, QStringLiteral("abc"));
    QCOMPARE(t.dialogs.messages.size(), 1);
    QVERIFY(t.dialogs.messages[0].text.contains("not a valid floating point value"));
    QCOMPARE(w.lbmosaicsize->text(), QStringLiteral("3840 x 2880 Pixels"));
  }

  void intermediateAndTileSizes() {
    TModeTestApp t;
    Tfinter& in = *t.inter;
    in.PrepareShow();
    QCOMPARE(in.cbpsi->count(), 23);
    QCOMPARE(in.cbpsi->currentIndex(), 13);
    LoadMain(t, in);
    in.cbmainuse->setCurrentIndex(2);
    // The memory figure fits four bytes per pixel: 2244 x 1584 x 4 = 14,217,984 bytes, which is
    // 13.56 MB and is cut to 13.
    QCOMPARE(in.lbmosaicsize->text(), QStringLiteral("2244 x 1584 Pixels   = 13MB"));
    QCOMPARE(in.lbmosaicsize2->text(), in.lbmosaicsize->text());
    QCOMPARE(in.lbpagecount->text(), QStringLiteral("Page Count = 1 x 1 = 1"));
    in.RadioButton3->setChecked(true);
    // A started page counts as a whole one: 2244 / 1024 = 2.19 gives 3 across and 1584 / 1024 =
    // 1.55 gives 2 down. One page of 1024 x 1024 at four bytes per pixel is the 4.00MB below.
    QCOMPARE(in.lbpagecount->text(), QStringLiteral("Page Count = 3 x 2 = 6"));
    QCOMPARE(in.lbpagesize->text(), QStringLiteral("Each Page: 4.00MB"));
    QCOMPARE(in.WorkingProject().PageWidth, 1024);
    QCOMPARE(in.ecw->minimum(), 1);  // no cell of 0 pixels
    QCOMPARE(in.epgwdpx->minimum(), 1);

    Tftilemode& w = *t.tile;
    // Checked before PrepareShow(), so these are the texts the window is built with. After an
    // image is loaded the wording changes from "Tile" to "Cell" as well.
    QCOMPARE(w.lbcellcount->text(), QStringLiteral("Tile Count = 0"));
    QCOMPARE(w.lbcaspect->text(), QStringLiteral("Tile Aspect Ratio = 0"));
    w.PrepareShow();
    QVERIFY(w.cbpsi->isHidden());
    // Opened, the tile counts keep their first texts until a choice.
    QCOMPARE(w.lballphoto->text(), QStringLiteral("Selected Tile Count = 0"));
    QCOMPARE(w.lblibitemcountTotal->text(), QStringLiteral("Tile Count = 0"));
    LoadMain(t, w);
    QCOMPARE(w.lbmosaicsize->text(), QStringLiteral("1920 x 1440 Pixels"));
    QCOMPARE(w.lbtwp->text(), QStringLiteral("96"));
    QCOMPARE(w.lbcaspect->text(), QStringLiteral("Cell Aspect Ratio = 1.0000"));
    // Tiles of 96 pixels: 1920 / 96 = 20 across and 1440 / 96 = 15 down, 300 in all.
    QCOMPARE(w.lbcellcount->text(),
             QStringLiteral("300 cell images will be used to create final mosaic."));
    // A tile below 0.4 inch is raised to 0.4, and 0.4 x 96 = 38.4 is cut to 38 pixels.
    Enter(w.etilewd, QStringLiteral("0.2"));
    QCOMPARE(w.etilewd->text(), QStringLiteral("0.4"));
    QCOMPARE(w.lbtwp->text(), QStringLiteral("38"));
    // Here text without a number is replaced by 1, unlike the Beginner window's page fields, which
    // keep the text and show a message.
    Enter(w.etilewd, QStringLiteral("abc"));
    QCOMPARE(w.etilewd->text(), QStringLiteral("1"));
    w.cbtileinch->setCurrentIndex(1);  // mm
    Enter(w.etilewd, QStringLiteral("25"));
    Enter(w.etileht, QStringLiteral("25"));
    // 25 / 25.4 x 96 = 94.49, cut to 94.
    QCOMPARE(w.lbtwp->text(), QStringLiteral("94"));
    QCOMPARE(w.lbthp->text(), QStringLiteral("94"));
    // In millimetres the lower limit is 10, so 5 is raised to it.
    Enter(w.etileht, QStringLiteral("5"));
    QCOMPARE(w.etileht->text(), QStringLiteral("10"));
    // A wall of 254 cm is cut back to 100 cm: 3779 pixels.
    w.cbinchmm->setCurrentIndex(1);
    w.cbmainuse->setCurrentIndex(2);
    w.ephi->setText(QStringLiteral("100"));
    Enter(w.epwi, QStringLiteral("254"));
    QCOMPARE(w.epwi->text(), QStringLiteral("100"));
    QCOMPARE(w.lbmosaicsize->text(), QStringLiteral("3779 x 3779 Pixels"));
    // Choosing centimetres for the wall changes only how the fields are read; the resolution stays
    // at 96.
    QCOMPARE(w.WorkingProject().Ppi, 96);
  }

  void photoSelection() {
    TModeTestApp t;
    Tfbeginner& w = *t.beginner;
    w.PrepareShow();
    QCOMPARE(w.lballphoto->text(), QStringLiteral("Selected Photo Count = 0"));
    TickLibrary(w, "Count120");
    TickLibrary(w, "Count80");
    QCOMPARE(w.lblibitemcountTotal->text(), QStringLiteral("Photo Count = 200"));
    QStringList five;
    for (int i = 0; i < 5; ++i) five << QString("/nowhere/p%1.jpg").arg(i);
    t.dialogs.fileLists.push_back(five);
    QTest::mouseClick(w.btaddfiles, Qt::LeftButton);
    QCOMPARE(w.lbmyphotoct->text(), QStringLiteral("Photo Count = 5"));
    QCOMPARE(w.lballphoto->text(), QStringLiteral("Selected Photo Count = 205"));
    QVERIFY(w.lballphoto->styleSheet().contains("green"));
    TickLibrary(w, "NoConfig");
    QCOMPARE(w.lballphoto->text(), QStringLiteral("Selected Photo Count = 205"));
    QCOMPARE(w.SelectedPhotoCount(), 205);

    // Clicking a library lists its photos; clicking a photo shows it.
    TickLibrary(w, "Demo Colours");
    QCOMPARE(w.lblibitemcount1->text(), QStringLiteral("Photos in highlited library = 6"));
    QCOMPARE(w.Photolist->rowCount(), 6);
    w.cbmorecolor->setChecked(true);
    const QRect cell = w.Photolist->visualItemRect(w.Photolist->item(0, 0));
    QTest::mouseClick(w.Photolist->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(!w.limgname->text().isEmpty());
    QVERIFY(w.limgsize->text().endsWith(" pixels"));
    QVERIFY(!w.cellpicov->pixmap().isNull());
    QVERIFY(!w.cinfo64->isHidden());

    // "Add Folder": .JPG, .BMP, .GIF and .PNG (and the other pictures
    // read through libvips) by extension, not .jpeg, with and without
    // sub-folders.
    const fs::path folder = t.dir.path() / "own";
    fs::create_directories(folder / "sub");
    SaveJpeg(GradientPicture(40, 30, 2), folder / "a.JPG", 90);
    SaveBitmap32(GradientPicture(40, 30, 3), folder / "b.bmp");
    WriteFileBytes(folder / "c.gif", std::string("GIF89a"));
    SaveJpeg(GradientPicture(40, 30, 4), folder / "d.png", 90);
    SaveJpeg(GradientPicture(40, 30, 5), folder / "e.jpeg", 90);
    SaveJpeg(GradientPicture(40, 30, 6), folder / "sub" / "f.jpg", 90);
    QTest::mouseClick(w.btclearall, Qt::LeftButton);
    t.dialogs.folders.push_back(QString::fromStdString(folder.string()));
    t.dialogs.answers.push_back(false);
    QTest::mouseClick(w.btaddfolder, Qt::LeftButton);
    QCOMPARE(t.dialogs.questions.last().text,
             QStringLiteral("Do you want load pictures in sub directory?"));
    QCOMPARE(t.dialogs.questions.last().caption, QStringLiteral("Choose"));
    QCOMPARE(w.myphotolist->count(), 4);
    t.dialogs.folders.push_back(QString::fromStdString(folder.string()));
    t.dialogs.answers.push_back(true);
    QTest::mouseClick(w.btaddfolder, Qt::LeftButton);
    QCOMPARE(w.myphotolist->count(), 9);


    // Save and load the list; delete a selection.
    const QString list = QString::fromStdString((t.dir.path() / "mine.lst").string());
    t.dialogs.files.push_back(list);
    QTest::mouseClick(w.btsavelist, Qt::LeftButton);
    QTest::mouseClick(w.btclearall, Qt::LeftButton);
    QCOMPARE(w.lbmyphotoct->text(), QStringLiteral("Photo Count = 0"));
    t.dialogs.files.push_back(list);
    QTest::mouseClick(w.btloadlist, Qt::LeftButton);
    QCOMPARE(w.myphotolist->count(), 9);
    w.myphotolist->item(0)->setSelected(true);
    w.myphotolist->item(1)->setSelected(true);
    QTest::mouseClick(w.btdelselected, Qt::LeftButton);
    QCOMPARE(w.lbmyphotoct->text(), QStringLiteral("Photo Count = 7"));

    // A picture the program does not read tells so in the panel, which
    // keeps its place: the preview below does not move.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < w.Tabs->count(); ++i)
      if (w.Tabs->tabText(i) == QLatin1String("Cell Photos")) w.Tabs->setCurrentIndex(i);
    w.PhotoTabs->setCurrentIndex(1);
    auto clickOwn = [&](const char* name) {
      const QList<QListWidgetItem*> found = w.myphotolist->findItems(QLatin1String(name), Qt::MatchEndsWith);
      QVERIFY(!found.isEmpty());
      w.myphotolist->scrollToItem(found[0]);
      QTest::mouseClick(w.myphotolist->viewport(), Qt::LeftButton, {}, w.myphotolist->visualItemRect(found[0]).center());
      QApplication::processEvents();
    };
    const fs::path longGif = folder / "a picture of the garden in May, kept with a long name.gif";
    WriteFileBytes(longGif, std::string("GIF89a"));
    t.dialogs.fileLists.push_back({QString::fromStdString(longGif.string())});
    QTest::mouseClick(w.btaddfiles, Qt::LeftButton);
    clickOwn("f.jpg");
    const int previewTop = w.cellpicov->mapTo(&w, QPoint(0, 0)).y();
    QVERIFY(w.limgsize->text().endsWith(" pixels"));
    clickOwn("long name.gif");
    QVERIFY(w.limgname->text().endsWith(QLatin1String("long name.gif")));
    QVERIFY(w.limgsize->text().startsWith(QLatin1String("Not used: this type")));
    QCOMPARE(w.cellpicov->mapTo(&w, QPoint(0, 0)).y(), previewTop);
    QVERIFY(w.limgsize->heightForWidth(w.limgsize->width()) <= w.limgsize->height());
    zb::test::GrabIfAsked(w, "beginner_gif_chosen");
    w.hide();

    // The tile window lists tile libraries only.
    QStringList tileLibs;
    for (int i = 0; i < t.tile->liblist->count(); ++i) tileLibs << t.tile->liblist->item(i)->text();
    QCOMPARE(tileLibs, QStringList{"Demo Tiles"});
    QCOMPARE(t.inter->liblist->count(), 6);
  }

  // Every spin edit with a range of the three windows takes the number as
  // typed and brings it into its range when the focus leaves: just over the
  // maximum gives the maximum, just under the minimum the minimum.
  void rangedSpinEditsComeIntoRangeOnLeaving() {
    TModeTestApp t;
    int checked = 0;
    for (TModeWindow* w : std::initializer_list<TModeWindow*>{t.beginner.get(), t.inter.get(), t.tile.get()}) {
      w->PrepareShow();
      w->show();
      w->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(w));
      // The tabs that hold a field in front.
      auto inFront = [w](QWidget* field) {
        for (QWidget* p = field; p && p != w; p = p->parentWidget())
          if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
            if (tabs->indexOf(p) >= 0) tabs->setCurrentWidget(p);
      };
      for (QSpinBox* spin : w->findChildren<QSpinBox*>()) {
        inFront(spin);
        if (!spin->isVisibleTo(w)) continue;  // the Tile window's hidden page fields
        const QString name = w->objectName() + QLatin1Char('.') + spin->objectName();
        const qlonglong over = qlonglong(spin->maximum()) + 1, under = qlonglong(spin->minimum()) - 1;
        for (const auto& [typed, expected] : {std::pair{over, spin->maximum()}, std::pair{under, spin->minimum()}}) {
          spin->setFocus(Qt::TabFocusReason);
          QTRY_VERIFY2(spin->hasFocus(), qPrintable(name));
          spin->selectAll();
          QTest::keyClicks(spin, QString::number(typed));
          QVERIFY2(spin->text() == QString::number(typed), qPrintable(name + ": " + spin->text()));
          QTest::keyClick(spin, Qt::Key_Tab);
          QVERIFY2(!spin->hasFocus(), qPrintable(name));
          QVERIFY2(spin->value() == expected, qPrintable(name + ": " + spin->text()));
          QVERIFY2(spin->text() == QString::number(expected), qPrintable(name + ": " + spin->text()));
        }
        ++checked;
      }
      if (w == t.beginner.get()) {
        // Border Size after use, as the user sees it.
        inFront(w->ebs);
        w->ebs->setFocus();
        w->ebs->selectAll();
        QTest::keyClicks(w->ebs, QStringLiteral("25"));
        zb::test::GrabIfAsked(*w, "beginner_border_typed");
        QTest::keyClick(w->ebs, Qt::Key_Tab);
        zb::test::GrabIfAsked(*w, "beginner_border_left");
      }
      w->hide();
    }
    // Beginner: cell width, height, border; Intermediate: also pages,
    // repeats and differences.
    QVERIFY(checked >= 3 + 11);
  }

  void optionsAndBrief() {
    TModeTestApp t;
    Tfbeginner& w = *t.beginner;
    w.PrepareShow();
    LoadMain(t, w);
    TickLibrary(w, "Count80");
    w.cbuseall->setChecked(true);
    // Going to the last tab is what carries the options into the project and writes the brief, so
    // both are read only after this step.
    w.Tabs->setCurrentIndex(w.Tabs->count() - 1);
    QCOMPARE(w.WorkingProject().MaxRepeatTimes, 999);
    // The brief is checked by line number. value() gives an empty string for a line that is not
    // there, so a shorter brief fails the comparison instead of reading past the end.
    const QStringList brief = w.Memo1->toPlainText().split('\n');
    QCOMPARE(brief.value(0), QStringLiteral(" New Mosaic Project"));
    QCOMPARE(brief.value(2), QStringLiteral("  Main Image Source File: beach.jpg"));
    QCOMPARE(brief.value(3), QStringLiteral("  Mosaic Size: 2112 x 1584 Pixels"));
    QCOMPARE(brief.value(5), QStringLiteral("  Cell Size: 48 x 36 pixels"));
    // Only the ticked library counts here; the user's own files are reported on a line of their
    // own, with 0.
    QCOMPARE(brief.value(9), QStringLiteral("Total Selected Image Count 80"));
    QCOMPARE(brief.value(11), QStringLiteral("    Count80"));
    QCOMPARE(brief.value(12), QStringLiteral("  User Customized Images 0"));
    QCOMPARE(brief.value(16), QStringLiteral(" You are running Beginner Mode."));
    // Leaving the last tab and coming back makes the window read the options again; unticking the
    // box alone is not what is tested.
    w.Tabs->setCurrentIndex(0);
    w.cbuseall->setChecked(false);
    w.Tabs->setCurrentIndex(w.Tabs->count() - 1);
    // With the box off the repeat limit is 400, where it was 999 with it on.
    QCOMPARE(w.WorkingProject().MaxRepeatTimes, 400);

    // The tile brief: the tile size as typed.
    Tftilemode& tile = *t.tile;
    tile.PrepareShow();
    tile.Tabs->setCurrentIndex(tile.Tabs->count() - 1);
    const QStringList tileBrief = tile.Memo1->toPlainText().split('\n');
    // 1 x 1 is the text of the two tile fields; the same tile is 96 pixels wide at this window's
    // resolution.
    QCOMPARE(tileBrief.value(5), QStringLiteral("  Cell Size: 1 x 1 pixels"));
    QCOMPARE(tileBrief.last(),
             QStringLiteral(" If all infomation is correct, you can click <create mosaic> button now"));
  }

  void createRefusals() {
    TModeTestApp t;
    Tfbeginner& w = *t.beginner;
    w.PrepareShow();
    const fs::path projects = t.Documents() / "DeroreDerivuz";
    // The field ends with a slash, which the path object does not add by itself.
    QCOMPARE(w.Eprjdir->text(), QString::fromStdString(projects.string()) + "/");

    // A file that is no picture the program reads is refused; nothing changes.
    const fs::path fake = t.dir.path() / "fake.jpg";
    // The name looks like a JPEG but the three bytes do not, so the refusal has to come from the
    // content.
    WriteFileBytes(fake, std::string("not"));
    t.dialogs.files.push_back(QString::fromStdString(fake.string()));
    QTest::mouseClick(w.btloadmain, Qt::LeftButton);
    QCOMPARE(t.dialogs.messages.size(), 1);
    QCOMPARE(w.lbmainfilename->text(), QStringLiteral("unknown"));
    QCOMPARE(w.WorkingProject().MainImageLoaded, std::uint8_t(0));

    // No photos.
    QTest::mouseClick(w.sboutput, Qt::LeftButton);
    // This is the second message, after the refused picture. Photos are checked before the main
    // image, so with both missing only the photos are mentioned.
    QCOMPARE(t.dialogs.messages.last().text, QStringLiteral("You have not load any images for cells"));
    QCOMPARE(t.dialogs.messages.last().caption, QStringLiteral("Caution!"));
    // Photos but no main image.
    TickLibrary(w, "Demo Colours");
    QTest::mouseClick(w.sboutput, Qt::LeftButton);
    // The third message is about the main image: the ticked library gets the click past the photo
    // check.
    QCOMPARE(t.dialogs.messages.size(), 3);
    QVERIFY(Folders(projects).empty());
    QVERIFY(!t.app.RenderRequested);

    // While a job runs, Create waits and then goes on by itself.
    LoadMain(t, w);
    // Set by hand in place of a real job, so the test decides when the job ends.
    t.app.Engine.Running = true;
    // Counted here so that the earlier refusals do not matter and only what the two clicks say is
    // measured.
    const qsizetype told = t.dialogs.messages.size();
    QTest::mouseClick(w.sboutput, Qt::LeftButton);
    QTest::mouseClick(w.sboutput, Qt::LeftButton);  // once is enough
    // The user is told why nothing happens yet, once.
    QCOMPARE(t.dialogs.messages.size(), told + 1);
    QCOMPARE(t.dialogs.messages.last().text,
             QStringLiteral("A render is running. The project will be created when it has ended."));
    QVERIFY(Folders(projects).empty());
    // The button stays off while a creation is waiting, so a second click cannot queue another
    // project.
    QVERIFY(!w.sboutput->isEnabled());
    t.app.Engine.Running = false;
    t.app.RunAfterJob();  // what the monitor does when the job has ended
    QVERIFY(t.app.RenderRequested);
    // One folder after two clicks: the waiting request is carried out exactly once.
    QCOMPARE(Folders(projects).size(), std::size_t(1));
    QVERIFY(w.sboutput->isEnabled());
    QVERIFY(w.isHidden());
  }

  // A window shows on open what it shows after its current values are
  // chosen again: every figure label, and which fields can be typed in.
  void figuresOnOpen() {
    // A new application for each mode, so a choice made in one window cannot influence the figures
    // of the next.
    for (int mode = 0; mode < 3; ++mode) {
      TModeTestApp t;
      // The casts give all three branches the common base type, which the conditional expression
      // needs.
      TModeWindow& w = mode == 0 ? static_cast<TModeWindow&>(*t.beginner)
                       : mode == 1 ? static_cast<TModeWindow&>(*t.inter)
                                   : static_cast<TModeWindow&>(*t.tile);
      w.PrepareShow();
      QList<QLabel*> labels = {w.lbmosaicsize, w.lbcaspect, w.lbcellcount};
      // These labels do not exist in every window. A missing one is a null pointer and is skipped,
      // while the three above are used without a check.
      for (QLabel* l : {w.lbcwi, w.lbchi, w.lbcwm, w.lbchm, w.lbtwp, w.lbthp, w.lbpagecount, w.lbpagesize})
        if (l) labels << l;
      QStringList shown;
      // The label's name goes in front of its text, so a failed comparison shows which label
      // differs.
      for (QLabel* l : labels) shown << l->objectName() + "=" + l->text();
      const bool customEnabled = w.epwi->isEnabled();
      // Runs the same recomputation as choosing the paper size again, without changing the choice.
      w.cbpsiChange();
      QStringList again;
      for (QLabel* l : labels) again << l->objectName() + "=" + l->text();
      QCOMPARE(shown, again);
      QCOMPARE(customEnabled, w.epwi->isEnabled());
      // Two empty texts would also compare equal, so this makes sure that there is a figure at
      // all.
      QVERIFY(!w.lbmosaicsize->text().isEmpty());
    }
    // The Tile window at its 96 PPI: a 1 inch tile is 96 pixels, the wall
    // fields can be typed in.
    TModeTestApp t;
    t.tile->PrepareShow();
    QCOMPARE(t.tile->lbtwp->text(), QStringLiteral("96"));
    QVERIFY(t.tile->epwi->isEnabled());
  }

  // A size in millimetres is typed whole and normalised when the typing is
  // done (Enter or leaving the field).
  void tileSizeTypedInMillimetres() {
    TModeTestApp t;
    Tftilemode& w = *t.tile;
    w.PrepareShow();
    w.cbtileinch->setCurrentIndex(1);  // mm
    w.etilewd->clear();
    // Typed key by key. If each key were normalised, the "2" would at once be raised to the 10
    // millimetre minimum and 25 could not be entered.
    QTest::keyClicks(w.etilewd, QStringLiteral("25"));
    QCOMPARE(w.etilewd->text(), QStringLiteral("25"));
    QTest::keyClick(w.etilewd, Qt::Key_Return);
    QCOMPARE(w.etilewd->text(), QStringLiteral("25"));
    QCOMPARE(w.lbtwp->text(), QStringLiteral("94"));
  }

  // The message box about a field without a number takes the focus from the
  // field, which finishes its editing again: still one message.
  void invalidNumberReportedOnce() {
    TModeTestApp t;
    Tfbeginner& w = *t.beginner;
    w.PrepareShow();
    // Found by its text because the custom entry need not have the same position in each window's
    // list.
    w.cbpsi->setCurrentIndex(w.cbpsi->findText(QStringLiteral("Custom"), Qt::MatchStartsWith));
    int focusLost = 0;
    // Runs while the message is being shown and imitates the lost focus. The counter lets it fire
    // only for the first message; otherwise a window that did report again would call this without
    // end.
    t.dialogs.onMessage = [&](const ScriptedZorbelDialogs::Message&) {
      if (focusLost++ == 0) emit w.ephi->editingFinished();
    };
    Enter(w.ephi, QStringLiteral("abc"));
    QCOMPARE(t.dialogs.messages.size(), 1);
  }

  // Create refuses a mosaic side of 0 or below with a message, and writes
  // nothing the loader would then refuse.
  void createRefusesAnEmptyOrNegativeSide() {
    // The second entry is a null string, which leaves the field empty.
    const QString sides[] = {QStringLiteral("-5"), QString()};
    for (const QString& side : sides) {
      TModeTestApp t;
      Tfinter& w = *t.inter;
      w.PrepareShow();
      LoadMain(t, w);
      TickLibrary(w, QStringLiteral("Count120"));
      w.cbpsi->setCurrentIndex(w.cbpsi->findText(QStringLiteral("Custom"), Qt::MatchStartsWith));
      w.cbmainuse->setCurrentIndex(2);  // stretch: the page is the mosaic
      Enter(w.ephi, side);
      // Counted after the entry, because finishing the field with such a text may itself produce a
      // message; only the one from Create is to be measured.
      const qsizetype before = t.dialogs.messages.size();
      QTest::mouseClick(w.sboutput, Qt::LeftButton);
      QCOMPARE(t.dialogs.messages.size(), before + 1);
      // Only the start is compared. It must name MosaicHeight, the side that was spoiled, and not
      // just any setting.
      QVERIFY2(t.dialogs.messages.last().text.startsWith("The project cannot be created with these settings: MosaicHeight"),
               qPrintable(t.dialogs.messages.last().text));
      QVERIFY(!t.app.RenderRequested);
      QVERIFY(Folders(fs::path(w.Eprjdir->text().toStdString())).empty());
    }
  }

  // The chooser and the mode windows open centred on the screen; captions
  // as their tables give them.
  void placesAndCaptions() {
    TModeTestApp t;
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    t.chooser->show();
    // The distance is the horizontal plus the vertical offset, so 4 leaves a few pixels for
    // rounding odd sizes.
    QVERIFY((t.chooser->geometry().center() - centre).manhattanLength() <= 4);
    // The Tile window writes "Filelist" with a small l, so the caption is checked per window and
    // not against one shared text.
    const std::pair<TModeWindow*, const char*> windows[] = {
        {t.beginner.get(), "Save FileList"}, {t.inter.get(), "Save FileList"}, {t.tile.get(), "Save Filelist"}};
    for (const auto& [w, save] : windows) {
      w->PrepareShow();
      QVERIFY2((w->geometry().center() - centre).manhattanLength() <= 4, qPrintable(w->objectName()));
      QCOMPARE(w->btsavelist->text(), QString::fromLatin1(save));
      // Both inner tabs of the photos show their captions whole, without
      // scroll arrows.
      w->Tabs->setCurrentIndex(1);
      // The tab was switched just now. Its layout has to be carried out before the tab rectangles
      // mean anything.
      QCoreApplication::processEvents();
      const QTabBar* bar = w->PhotoTabs->tabBar();
      QVERIFY2(bar->tabRect(bar->count() - 1).right() < bar->width(), qPrintable(w->objectName()));
      // The tab bar keeps its scroll arrows as tool button children even when they are not needed,
      // so their visibility is tested and not their existence.
      for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
        QVERIFY2(!arrow->isVisible(), qPrintable(w->objectName()));
    }
  }

  // The Intermediate window's two flips reach the project each on its own.
  void intermediateFlipsAreTheirOwn() {
    TModeTestApp t;
    Tfinter& w = *t.inter;
    w.PrepareShow();
    const struct {
      bool h, v;
    } rows[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    // All four combinations on one window. The last row, both off after both on, shows that a flip
    // is also taken back.
    for (const auto& r : rows) {
      w.cbhf->setChecked(r.h);
      w.cbvf->setChecked(r.v);
      // The project follows the check boxes only when this is called, and its result has to be
      // true before the flags are worth reading.
      QVERIFY(w.btupdateall());
      QCOMPARE(w.WorkingProject().AllowHFlip != 0, r.h);
      QCOMPARE(w.WorkingProject().AllowVFlip != 0, r.v);
    }
  }

  // The libraries are listed from disk each time a window opens; ticks stay.
  void librariesReadAtEachOpening() {
    TModeTestApp t;
    Tfbeginner& w = *t.beginner;
    w.PrepareShow();
    TickLibrary(w, QStringLiteral("Count80"));
    w.hide();
    DeclaredLibrary(t.Bin() / "PhotoLibs" / "MadeMeanwhile", 7, 1);
    w.PrepareShow();
    // Exactly one match: reading the folder again must add the new library without listing it
    // twice.
    QCOMPARE(w.liblist->findItems(QStringLiteral("MadeMeanwhile"), Qt::MatchExactly).size(), 1);
    // The list is filled again on opening, so the tick has to be carried over to the new entry of
    // the same name.
    QCOMPARE(w.liblist->findItems(QStringLiteral("Count80"), Qt::MatchExactly)[0]->checkState(), Qt::Checked);
  }

  void chooser() {
    TModeTestApp t;
    Tfselectnew& c = *t.chooser;
    c.show();
    // Sent straight to the buttons, so the result does not depend on where the real mouse pointer
    // is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(c.SpeedButton2, &enter);
    QCOMPARE(c.Memo1->toPlainText().split('\n').value(0), QStringLiteral("-= Intermediate Mode =-"));
    QApplication::sendEvent(c.SpeedButton5, &enter);
    QCOMPARE(c.Memo1->toPlainText().split('\n').size(), 8);

    QTest::mouseClick(c.SpeedButton7, Qt::LeftButton);
    QCOMPARE(t.dialogs.messages.last().text, QStringLiteral("zb8help.pdf file is missing."));
    QCOMPARE(t.dialogs.messages.last().caption, QStringLiteral("Caution"));

    // Beginner: every opening resets the folder and the mask.
    QTest::mouseClick(c.SpeedButton1, Qt::LeftButton);
    QVERIFY(c.isHidden());
    QVERIFY(t.beginner->isVisible());
    // At least two masks are needed, since the reset to the first one can only be seen after
    // choosing the second.
    QVERIFY(t.beginner->cbmask->count() > 1);
    QCOMPARE(t.beginner->lbmaskct->text(), "total " + QString::number(t.beginner->cbmask->count()));
    t.beginner->cbmask->setCurrentIndex(1);
    t.beginner->Eprjdir->setText("/elsewhere/");
    t.beginner->hide();
    c.show();
    QTest::mouseClick(c.SpeedButton1, Qt::LeftButton);
    QCOMPARE(t.beginner->cbmask->currentIndex(), 0);
    QVERIFY(t.beginner->Eprjdir->text() != "/elsewhere/");

    // Intermediate: prepared once, later openings keep both.
    c.show();
    QTest::mouseClick(c.SpeedButton2, Qt::LeftButton);
    t.inter->cbmask->setCurrentIndex(1);
    t.inter->Eprjdir->setText("/elsewhere/");
    t.inter->hide();
    c.show();
    QTest::mouseClick(c.SpeedButton2, Qt::LeftButton);
    QCOMPARE(t.inter->cbmask->currentIndex(), 1);
    QCOMPARE(t.inter->Eprjdir->text(), QStringLiteral("/elsewhere/"));

    c.show();
    QTest::mouseClick(c.SpeedButton5, Qt::LeftButton);
    QVERIFY(t.tile->isVisible());
  }

  // The whole program: New in the main window, the chooser, the Beginner
  // window, Create, and the render monitor's job finishing the project.
  void newThroughTheRenderMonitor() {
    TModeTestApp t;
    // A complete program with windows of its own. The test object only lends it the program folder
    // and the scripted dialogs, so its own windows play no part here.
    TZorbelProgram program(t.Bin(), t.dialogs);
    TZorbelApp& app = program.App;
    program.MainWindow().show();
    // New asks a question first; the Yes is queued before the call that needs it.
    t.dialogs.answers.push_back(true);
    program.MainWindow().NewProject();
    QVERIFY(app.SelectNew->isVisible());
    QTest::mouseClick(app.SelectNew->SpeedButton1, Qt::LeftButton);
    Tfbeginner& b = *app.Beginner;
    QVERIFY(b.isVisible());
    LoadMain(t, b);
    TickLibrary(b, "Demo Colours");
    b.cbpsi->setCurrentIndex(FindPaper(TMosaicMode::Beginner, "A4"));
    b.cbppi->setCurrentIndex(0);
    b.ecw->setValue(32);
    b.ech->setValue(24);
    QTest::mouseClick(b.sboutput, Qt::LeftButton);
    QVERIFY(app.RenderRequested);
    // Kept as a copy, because the engine goes on working on its project while the test waits.
    const fs::path folder = app.Engine.Project.Projectpath;
    QCOMPARE(folder.parent_path(), t.Documents() / "DeroreDerivuz");
    // The macro keeps the event loop running while it waits. Running alone would not do: between
    // the request and the start of the job it is still false, so the request must be gone as well
    // and the file must exist.
    QTRY_VERIFY_WITH_TIMEOUT(!app.RenderRequested && !app.Engine.Running &&
                                 fs::exists(folder / "output.bmp"),
                             60000);
    QCOMPARE(app.Engine.MosaicCanvas.Width(), 792);  // 1600 x 1200 fitted into 842 x 595
  }

  void endToEndPerMode_data() {
    // One row for each mode. The test below runs once per row, and the row name appears in the
    // report.
    QTest::addColumn<int>("mode");
    QTest::newRow("beginner") << int(TMosaicMode::Beginner);
    QTest::newRow("intermediate") << int(TMosaicMode::Intermediate);
    QTest::newRow("tile") << int(TMosaicMode::Tile);
  }

  // New, the chooser, the window filled through its controls, Create, the
  // render job; the project written equals the one zorbel-cli makes.
  void endToEndPerMode() {
    QFETCH(int, mode);
    TModeTestApp t;
    // The window and the command line write to separate parents, so neither finds a project of the
    // other.
    const fs::path projects = t.dir.path() / "projects";
    const fs::path cliProjects = t.dir.path() / "cli-projects";
    fs::create_directories(projects);
    fs::create_directories(cliProjects);
    const fs::path own = t.dir.path() / "own";
    fs::create_directories(own);
    SaveJpeg(GradientPicture(40, 30, 2), own / "a.JPG", 90);
    SaveBitmap32(GradientPicture(40, 30, 3), own / "b.bmp");
    WriteFileBytes(own / "c.gif", std::string("GIF89a"));

    // Filled alongside the clicks below: each option has to state the same choice as the control
    // that is set, or the project files differ.
    cli::TCreateOptions o;
    o.MainImage = t.MainImage().string();
    o.ProjectsDir = cliProjects.string();
    Tfselectnew& c = *t.chooser;
    c.show();
    TModeWindow* w = nullptr;
    std::size_t photos = 0;
    if (mode == int(TMosaicMode::Beginner)) {
      QTest::mouseClick(c.SpeedButton1, Qt::LeftButton);
      Tfbeginner& b = *t.beginner;
      w = &b;
      LoadMain(t, b);
      TickLibrary(b, "Demo Colours");
      t.dialogs.folders.push_back(QString::fromStdString(own.string()));
      t.dialogs.answers.push_back(false);
      QTest::mouseClick(b.btaddfolder, Qt::LeftButton);
      b.cbpsi->setCurrentIndex(FindPaper(TMosaicMode::Beginner, "A4"));
      b.cbppi->setCurrentIndex(0);
      b.ecw->setValue(32);
      b.ech->setValue(24);
      b.rb2->setChecked(true);
      b.rb8->setChecked(true);
      b.ebs->setValue(2);
      // Red 16, green 32, blue 48 are 0x10, 0x20, 0x30. The project keeps blue in the highest
      // byte, hence 0x302010 in the options.
      t.dialogs.colors.push_back(QColor(16, 32, 48));
      QTest::mouseClick(b.imgcolor, Qt::LeftButton);
      o.Mode = cli::TCreateMode::Beginner;
      o.Libraries = {"Demo Colours"};
      o.Photos = {{cli::TPhotoSource::TKind::Path, own.string()}};
      o.Paper = "A4";
      o.Ppi = 72;
      o.Cell = cli::TIntPair{32, 24};
      o.Enhance = 1;
      o.Alpha = 3;
      o.Border = 2;
      o.BorderColor = 0x302010;
      // Six photos of the library plus a.JPG and b.bmp. The window lists the GIF, but it does not
      // reach the list that is rendered.
      photos = 6 + 2;  // the GIF is left out
    } else if (mode == int(TMosaicMode::Intermediate)) {
      QTest::mouseClick(c.SpeedButton2, Qt::LeftButton);
      Tfinter& in = *t.inter;
      w = &in;
      LoadMain(t, in);
      TickLibrary(in, "Demo Shapes");
      in.cbpsi->setCurrentIndex(FindPaper(TMosaicMode::Intermediate, "A4"));
      in.cbppi->setCurrentIndex(0);
      in.ecw->setValue(32);
      in.ech->setValue(24);
      in.RadioButton3->setChecked(true);
      in.epgwdpx->setValue(400);
      in.epghtpx->setValue(300);
      in.cbhf->setChecked(true);
      in.cblimitrepeat->setChecked(true);
      in.ecellrepeattimeMax->setValue(5);
      in.eshapediff->setValue(60);
      // A curve loaded in the point editor and applied.
      const fs::path curve = t.dir.path() / "mine.ehc";
      // Written to a file because both sides need it: the point editor loads it, and the command
      // line gets its path.
      WriteCurveFile(curve, TCurvePoints{{{5, 250}, {60, 200}, {120, 150}, {180, 90}, {250, 40}}});
      QTest::mouseClick(in.Button1, Qt::LeftButton);
      QVERIFY(t.pedit->isVisible());
      t.dialogs.files.push_back(QString::fromStdString(curve.string()));
      // The editor takes the file from the dialog queue. Applying hands the curve over and closes
      // the editor, which is checked before Create is clicked.
      QTest::mouseClick(t.pedit->Button5, Qt::LeftButton);
      QTest::mouseClick(t.pedit->btapply, Qt::LeftButton);
      QVERIFY(!t.pedit->isVisible());
      o.Mode = cli::TCreateMode::Advanced;
      o.Libraries = {"Demo Shapes"};
      o.Paper = "A4";
      o.Ppi = 72;
      o.Cell = cli::TIntPair{32, 24};
      o.Pages = cli::TIntPair{400, 300};
      o.HFlip = true;
      o.LimitRepeat = true;
      o.MaxRepeat = 5;
      o.MaxShapeDiff = 60;
      o.EnhanceCurveFile = curve.string();
      photos = 6;
    } else {
      QTest::mouseClick(c.SpeedButton5, Qt::LeftButton);
      Tftilemode& tile = *t.tile;
      w = &tile;
      LoadMain(t, tile);
      TickLibrary(tile, "Demo Tiles");
      // Set without Return, so the edit is never finished; Create still has to pick up both sizes.
      tile.etilewd->setText("2");
      tile.etileht->setText("2");
      tile.seCellRadius->setValue(2);
      o.Mode = cli::TCreateMode::Tile;
      o.Libraries = {"Demo Tiles"};
      // The options hold the tile sides as text, just as they stand in the fields.
      o.Tile = cli::TTextPair{"2", "2"};
      o.RepeatRadius = 2;
      photos = 6;
    }
    QVERIFY(w->isVisible());
    QVERIFY(c.isHidden());
    // Set after the window was opened, because opening the Beginner window resets this field. The
    // slash at the end matches the form the window itself uses.
    w->Eprjdir->setText(QString::fromStdString(projects.string()) + "/");
    QTest::mouseClick(w->sboutput, Qt::LeftButton);
    // Checked first so that a refused Create is reported with its own message. The condition
    // inside the text keeps it from indexing an empty list when all is well.
    QVERIFY2(t.dialogs.messages.isEmpty(),
             qPrintable(t.dialogs.messages.isEmpty() ? "" : t.dialogs.messages[0].text));
    QVERIFY(t.app.RenderRequested);
    QVERIFY(w->isHidden());
    const fs::path folder = t.app.Engine.Project.Projectpath;
    QCOMPARE(folder.parent_path(), projects);
    const std::string windowZb8 = ReadFileBytes(folder / "project.ZB8");
    QCOMPARE(t.app.Engine.RenderCellImgList.size(), photos);

    const cli::TCreatedProject made = cli::CreateProject(o, t.Bin());
    // Compared byte for byte, so any setting that differs between the two ways shows up, even one
    // not listed here.
    QVERIFY(ReadFileBytes(made.ProjectFile) == windowZb8);
    QCOMPARE(ReadProjectVersion(made.ProjectFile), ReadProjectVersion(folder / "project.ZB8"));
    // The order of the photos has to agree as well, not just their number.
    QVERIFY(made.CellImageList == t.app.Engine.RenderCellImgList);

    // The monitor's job renders it.
    TRenderEvents events;
    // Called directly, so the job runs to its end here without the monitor or any waiting.
    QVERIFY(RunRenderJob(t.app.Engine, events));
    std::error_code ec;
    // A mosaic in one piece is written as output.bmp. One split into pages, as the Intermediate
    // row asks for with 400 x 300, is written as one file per page, starting at x0y0.
    QVERIFY(fs::is_regular_file(folder / "output.bmp", ec) ||
            fs::is_regular_file(folder / "output_x0y0.bmp", ec));
    QVERIFY(fs::is_regular_file(folder / "PositionTable.txt", ec));
  }
};

}  // namespace zb::test

// Supplies main() with the application object that widgets need. The class is declared in this
// source file, so its moc output has to be included below.
QTEST_MAIN(zb::test::TestModeWindows)
#include "test_mode_windows.moc"
