// SPDX-License-Identifier: GPL-3.0-or-later
// scalder driven through its window: folder scan, fitted JPEGs, refusals,
// output folder, preview, About and Exit.
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "tool_test_support.h"
#include "tools/common/windows/about_box.h"
#include "tools/scalder/windows/scalder_window.h"

namespace fs = std::filesystem;

namespace zb::test {

// Drives the scalder window with simulated clicks and checks its controls, its recorded messages
// and the files it leaves on disk. Each test gets a fresh temporary folder, scripted dialogs and
// form from init(), and cleanup() takes them down again. The usual path is to write fixtures below
// Dir(), let Load() fill the list and set the output folder, click Button6 to run the batch, then
// compare labels, messages and output. Dialog answers must be queued before the click that asks
// for them, since an empty queue counts as a cancel.
class ScalderWindowTest : public QObject {
  Q_OBJECT

 private:
  // Held by pointer so that init() can replace all three for each test; the form uses the dialogs
  // by reference and therefore has to go first.
  std::unique_ptr<QTemporaryDir> tmp_;
  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<scalder::TForm1> form_;

  // Returns a folder below the temporary one, creating it when needed; asking twice for the same
  // name gives the same folder. Build the path by hand where a test needs a folder that does not
  // exist.
  fs::path Dir(const char* name) const {
    const fs::path dir = fs::path(tmp_->path().toStdString()) / name;
    fs::create_directories(dir);
    return dir;
  }
  // "LoadPics" answered with a file of `folder`.
  void Load(const fs::path& folder, const char* file) {
    // The answer goes into the queue first because the click runs the handler, which opens the
    // dialog at once.
    dialogs_->files << Q(folder / file);
    Click(form_.get(), "Button1");
  }
  bool ButtonsEnabled() const {
    for (const char* name : {"Button1", "Button4", "Button6", "Button8", "Button9"})
      if (!Control<QPushButton>(form_.get(), name)->isEnabled()) return false;
    return true;
  }
  // Not the opposite of ButtonsEnabled(): with some buttons on and some off both return false, so
  // a half-locked window fails either check.
  bool ButtonsDisabled() const {
    for (const char* name : {"Button1", "Button4", "Button6", "Button8", "Button9"})
      if (Control<QPushButton>(form_.get(), name)->isEnabled()) return false;
    return true;
  }

 private slots:
  // The tests close or destroy their last visible window, and Qt would by default quit the
  // application then, while later tests still need it.
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    dialogs_ = std::make_unique<ScriptedDialogs>();
    // The dialogs must exist before this line, as the form is built on a reference to them.
    form_ = std::make_unique<scalder::TForm1>(*dialogs_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  void cleanup() {
    form_.reset();
    dialogs_.reset();
    tmp_.reset();
  }

  void showsItsControls() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("scalder - Quenrow8"));
    QCOMPARE(form_->size(), QSize(335, 657));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    // The property is named per row because a group box keeps its caption in "title" while the
    // other controls use "text"; reading it by name lets one loop cover all widget types.
    const struct {
      const char* name;
      const char* property;
      const char* text;
    } kTexts[] = {
        {"Button1", "text", "LoadPics"},     {"Label1", "text", "File Count"},
        {"Button8", "text", "About"},        {"Button9", "text", "Exit"},
        {"Button4", "text", "Set Outpath"},  {"Edit5", "text", "d:\\outtest"},
        {"GroupBox1", "title", "Reset to this size:  (best fit)"},
        {"Edit2", "text", "640"},            {"Edit3", "text", "480"},
        {"Button6", "text", "Start zooming"}, {"lbcurrent", "text", "Finshed = 0"},
    };
    for (const auto& c : kTexts)
      QCOMPARE(Control<QWidget>(form_.get(), c.name)->property(c.property).toString(),
               QString::fromLatin1(c.text));
    QCOMPARE(Control<QListWidget>(form_.get(), "flist1")->size(), QSize(321, 257));
    QCOMPARE(Control<QLabel>(form_.get(), "cellpicov")->size(), QSize(321, 201));
  }

  // The scan takes .JPG/.ICO/.BMP and the pictures read through libvips
  // (.PNG here) in any case (hidden files too) and nothing else; each picture is fitted into 640 x 480 and written as a baseline
  // JPEG of quality 85 named <name>.jpg; an unreadable .ico gives nothing.
  void writesFittedJpegsNamedAfterTheirSource() {
    const fs::path pics = Dir("pics");
    const struct {
      const char* name;
      int w, h, outW, outH;
    } kPictures[] = {
        {"a.bmp", 1000, 500, 640, 320},          // reduced
        {"small.BMP", 320, 240, 640, 480},       // enlarged
        {"odd.bmp", 641, 481, 639, 480},         // the height quotient is the smaller one
        {"camera.JPG", 3264, 2448, 639, 479},    // both products just below a whole number
        {".hidden.jpg", 100, 100, 479, 479},   // 4.8 as a double is below 4.8
        {"shot.PNG", 800, 600, 640, 480},        // a PNG is written as JPEG too
    };
    // The fixture format follows the extension, ignoring case for JPEG, so camera.JPG and
    // .hidden.jpg hold real JPEG data; whatever is neither JPEG nor PNG becomes a BMP.
    for (const auto& p : kPictures) {
      const fs::path file = pics / p.name;
      if (QByteArray(p.name).toUpper().endsWith(".JPG"))
        WriteJpeg(file, p.w, p.h);
      else if (QByteArray(p.name).endsWith(".PNG")) {
        QImage png(p.w, p.h, QImage::Format_RGB32);
        png.fill(QColor(30, 160, 90));
        QVERIFY(png.save(QString::fromStdString(file.string()), "PNG"));
      } else
        WriteBmp24(file, p.w, p.h);
    }
    WriteText(pics / "icon.ico", "not a picture the loader knows");
    // A readable JPEG whose .jpeg extension is not on the list: the scan goes by extension, not by
    // content.
    WriteJpeg(pics / "photo.jpeg", 20, 10);
    WriteText(pics / "notes.txt", "x");
    // A folder with a picture's extension must not be listed as a file.
    fs::create_directory(pics / "folder.bmp");

    // The chosen file only tells the window which folder to scan; notes.txt itself stays out of
    // the list.
    Load(pics, "notes.txt");
    auto* flist1 = Control<QListWidget>(form_.get(), "flist1");
    QStringList expected;
    for (const auto& p : kPictures) expected << Q(pics / p.name);
    expected << Q(pics / "icon.ico");
    // Directory iteration has no fixed order, so both sides are sorted before they are compared.
    expected.sort();
    QStringList lines = Lines(flist1);
    lines.sort();
    QCOMPARE(lines, expected);
    QCOMPARE(Control<QLabel>(form_.get(), "Label1")->text(), QStringLiteral("Count 7"));
    const fs::path out = pics / "output";
    QCOMPARE(Control<QLineEdit>(form_.get(), "Edit5")->text(), Q(out));
    QCOMPARE(form_->OutputFolder, Q(out));
    // Checked before the batch starts, which shows that loading already creates the output folder.
    QVERIFY(fs::is_directory(out));

    // Starts as false, so the check below also fails if no message box appears. The callback runs
    // inside the box, while the batch handler is still active.
    bool disabledDuringRun = false;
    dialogs_->onMessage = [&](const ScriptedDialogs::Message&) {
      disabledDuringRun = ButtonsDisabled();
    };
    Click(form_.get(), "Button6");

    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].text, QStringLiteral("done"));
    QCOMPARE(dialogs_->messages[0].caption, QStringLiteral("ok"));
    // Seven although six files are written: the unreadable icon.ico still counts as finished.
    QCOMPARE(Control<QLabel>(form_.get(), "lbcurrent")->text(), QStringLiteral("Finished =7"));
    QVERIFY(disabledDuringRun);
    QVERIFY(ButtonsEnabled());

    QStringList written;
    for (const auto& p : kPictures) {
      // The extension is appended to the full source name, giving a.bmp.jpg or camera.JPG.jpg, so
      // pictures that differ only in their extension do not share an output file.
      const fs::path jpeg = out / (std::string(p.name) + ".jpg");
      written << Q(jpeg.filename());
      const JpegFrame frame = ReadJpegFrame(jpeg);
      QVERIFY2(frame.sofMarker == 0xC0, p.name);
      QVERIFY2(frame.width == p.outW && frame.height == p.outH,
               qPrintable(QStringLiteral("%1: %2 x %3").arg(p.name).arg(frame.width).arg(frame.height)));
      // At quality 85 libjpeg scales by 200 - 2 * 85 = 30 percent, and (16 * 30 + 50) / 100
      // truncates to 5. Qualities 83 to 85 share this value; 82 gives 6 and 86 gives 4.
      QCOMPARE(frame.firstQuant, 5);  // libjpeg's luminance DC step 16 at quality 85
    }
    written.sort();
    // Comparing the whole folder also proves that icon.ico left no file behind.
    QCOMPARE(Entries(out), written);
  }

  // Loading appends to the list without dropping duplicates: two scans of two files give four
  // lines, but equal names lead to the same output path, so two files remain.
  void folderLoadedTwiceListsAndWritesEachPictureTwice() {
    const fs::path pics = Dir("pics");
    WriteBmp24(pics / "p.bmp", 40, 20);
    WriteBmp24(pics / "q.bmp", 20, 40);
    Load(pics, "p.bmp");
    Load(pics, "q.bmp");

    auto* flist1 = Control<QListWidget>(form_.get(), "flist1");
    QStringList lines = Lines(flist1);
    lines.sort();
    QCOMPARE(lines, (QStringList{Q(pics / "p.bmp"), Q(pics / "p.bmp"), Q(pics / "q.bmp"),
                                 Q(pics / "q.bmp")}));
    QCOMPARE(Control<QLabel>(form_.get(), "Label1")->text(), QStringLiteral("Count 4"));

    Click(form_.get(), "Button6");
    QCOMPARE(Control<QLabel>(form_.get(), "lbcurrent")->text(), QStringLiteral("Finished =4"));
    QCOMPARE(Entries(pics / "output"), (QStringList{"p.bmp.jpg", "q.bmp.jpg"}));

    // A second run counts from 0 again while its first file is being done.
    QString duringFirstFile;
    // A zero timer fires as soon as events are processed. The label still shows 4 from the first
    // run, so reading 0 shows that the batch resets it and handles events before it counts its
    // first file.
    QTimer::singleShot(0, form_.get(), [&] {
      duringFirstFile = Control<QLabel>(form_.get(), "lbcurrent")->text();
    });
    Click(form_.get(), "Button6");
    QCOMPARE(duringFirstFile, QStringLiteral("Finished =0"));
    const JpegFrame frame = ReadJpegFrame(pics / "output" / "q.bmp.jpg");
    // For 20 x 40 the factors are 640 / 20 = 32 and 480 / 40 = 12; the smaller one gives 240 x
    // 480.
    QCOMPARE(QSize(frame.width, frame.height), QSize(240, 480));
  }

  // Each row breaks one condition and leaves the others valid, so the expected message can be
  // traced to a single cause. Column names and types must match the QFETCH calls of the test.
  void refusesToStartWithoutOutputFolderOrValidSize_data() {
    QTest::addColumn<bool>("load");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("message");
    const QString badSize = QStringLiteral("Width and Height must be whole numbers above 0.");
    QTest::newRow("nothing loaded") << false << "640" << "480"
                                    << QStringLiteral("Please choose an output folder first.");
    QTest::newRow("empty width") << true << "" << "480" << badSize;
    // The last character is the letter o; a parser that stops at the first bad character would
    // accept this as 64.
    QTest::newRow("letters") << true << "64o" << "480" << badSize;
    QTest::newRow("zero") << true << "0" << "480" << badSize;
    QTest::newRow("negative height") << true << "640" << "-5" << badSize;
    QTest::newRow("fraction") << true << "640" << "12.5" << badSize;
  }

  void refusesToStartWithoutOutputFolderOrValidSize() {
    QFETCH(bool, load);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, message);
    const fs::path pics = Dir("pics");
    WriteBmp24(pics / "p.bmp", 40, 20);
    if (load) Load(pics, "p.bmp");
    Control<QLineEdit>(form_.get(), "Edit2")->setText(width);
    Control<QLineEdit>(form_.get(), "Edit3")->setText(height);

    Click(form_.get(), "Button6");

    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].text, message);
    QCOMPARE(dialogs_->messages[0].caption, QStringLiteral("Caution"));
    // A run that starts writes "Finished =0" here, so the untouched initial text shows that the
    // refusal came before any work.
    QCOMPARE(Control<QLabel>(form_.get(), "lbcurrent")->text(), QStringLiteral("Finshed = 0"));
    // Holds for both cases: without a load the folder is absent, and with one it exists but stays
    // empty.
    QCOMPARE(Entries(pics / "output"), QStringList());
    QVERIFY(ButtonsEnabled());
  }

  // "Set Outpath" redirects the batch; it creates nothing, and a folder that
  // does not exist ends the run with an error and the buttons usable again.
  void setOutpathChoosesWhereTheBatchWrites() {
    const fs::path pics = Dir("pics");
    WriteBmp24(pics / "p.bmp", 40, 20);
    Load(pics, "p.bmp");
    const fs::path elsewhere = Dir("elsewhere");
    dialogs_->folders << Q(elsewhere);
    Click(form_.get(), "Button4");
    QCOMPARE(Control<QLineEdit>(form_.get(), "Edit5")->text(), Q(elsewhere));
    // The first click used up the only queued answer, so this one finds the queue empty.
    Click(form_.get(), "Button4");  // cancelled: nothing changes
    QCOMPARE(form_->OutputFolder, Q(elsewhere));

    Click(form_.get(), "Button6");
    QCOMPARE(Entries(elsewhere), QStringList{"p.bmp.jpg"});
    QCOMPARE(Entries(pics / "output"), QStringList());

    // Built without Dir(), which would create the folder.
    const fs::path missing = fs::path(tmp_->path().toStdString()) / "missing";
    dialogs_->folders << Q(missing);
    Click(form_.get(), "Button4");
    QVERIFY(!fs::exists(missing));
    // Drops the message of the successful run, so the count below covers the failing run alone.
    dialogs_->messages.clear();
    Click(form_.get(), "Button6");
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].caption, QStringLiteral("Error"));
    QVERIFY(!fs::exists(missing));
    QVERIFY(ButtonsEnabled());
  }

  void clickOnLinePreviewsPicture() {
    const fs::path pics = Dir("pics");
    WriteBmp24(pics / "wide.bmp", 1000, 500, 0x336699);
    WriteText(pics / "icon.ico", "not a picture");
    Load(pics, "wide.bmp");
    auto* flist1 = Control<QListWidget>(form_.get(), "flist1");
    auto* cellpicov = Control<QLabel>(form_.get(), "cellpicov");
    // The scan order of the two files is open, so the line is looked up; the other one is then 1 -
    // wide.
    const int wide = Lines(flist1).indexOf(Q(pics / "wide.bmp"));
    ClickLine(flist1, wide);
    // The picture is fitted into the 321 x 201 label: 321 / 1000 is smaller than 201 / 500, and
    // 500 * 0.321 = 160.5 is cut to 160.
    QCOMPARE(cellpicov->pixmap().size(), QSize(321, 160));
    // The three channels differ, so swapped red and blue would show up here.
    QCOMPARE(QColor(cellpicov->pixmap().toImage().pixel(160, 80)), QColor(0x33, 0x66, 0x99));
    ClickLine(flist1, 1 - wide);  // the .ico cannot be shown: the preview empties
    QVERIFY(cellpicov->pixmap().isNull());
    QCOMPARE(dialogs_->messages.size(), 0);
  }

  void aboutShowsModelessAndExitCloses() {
    Click(form_.get(), "Button8");
    auto* about = form_->findChild<TAboutBox*>();
    // The null test comes first, as the later operands use the pointer.
    QVERIFY(about && about->isVisible() && !about->isModal());
    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    QCOMPARE(about->ProductName->text(), QStringLiteral("Zorbel Image Tool "));
    QCOMPARE(about->Version->text(), QStringLiteral("V1.0"));
    QCOMPARE(about->ToolName->text(), QStringLiteral("scalder"));
    QCOMPARE(about->Comments->text(),
             QStringLiteral("This tool is designed to resize large number of images."));
    QTest::mouseClick(about->OKButton, Qt::LeftButton);
    QVERIFY(!about->isVisible());
    Click(form_.get(), "Button9");
    QVERIFY(!form_->isVisible());
  }
};

}  // namespace zb::test

// Supplies main() with a QApplication; the .moc include after it is needed because a Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(zb::test::ScalderWindowTest)
#include "test_scalder.moc"
