// SPDX-License-Identifier: GPL-3.0-or-later
// sortling driven through its window: aspect classes, class folders,
// renaming, copies that never overwrite, "Clear All", refusals, preview,
// About and Exit.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>
#include <numeric>

#include "imaging/bitmap24.h"
#include "imaging/pixel_ops.h"
#include "tool_test_support.h"
#include "tools/common/windows/about_box.h"
#include "tools/sortling/sortling_core.h"
#include "tools/sortling/windows/sortling_window.h"

namespace fs = std::filesystem;

namespace zb::test {

namespace {

// Picture sizes, the truncated percentage of their ratio and their class.
// The ratio is a correctly rounded quotient, so a size divided by the
// greatest common divisor of its sides has the same class.
const struct AspectCase {
  int w, h;
  // Cut, not rounded: 1920 / 1080 is 1.777..., so the value is 177 and not 178.
  std::int64_t percent;
  // Neighbouring rows pin the borders between classes: 80 is still "3x4" while 81 is "1x1", and
  // 120 still belongs to "1x1".
  const char* folder;
} kAspectCases[] = {
    {4000, 3000, 133, "4x3"},  {3000, 2000, 150, "3x2"},  {1920, 1080, 177, "fat"},
    {1080, 1920, 56, "2x3"},   {1000, 2000, 50, "thin"},  {1000, 4000, 25, "other"},
    {5000, 1000, 500, "other"}, {800, 1000, 80, "3x4"},   {81, 100, 81, "1x1"},
    // products that fall just below a whole number
    {30, 100, 29, "other"},    {7, 10, 69, "2x3"},        {120, 100, 119, "1x1"},
    {121, 100, 120, "1x1"},    {1400, 1000, 139, "4x3"},  {401, 100, 400, "fat"},
    {1401, 1000, 140, "4x3"},  // the upper end of a class belongs to it
};

// The buttons that are locked during a sort. Tests compare against the size of this array, so a
// new button needs only an entry here.
const char* const kButtons[] = {"Button1", "Button12", "Button4", "Button6", "Button10", "Button11"};

}  // namespace

// Drives the sortling window in the same click-and-inspect manner and also tests its
// classification functions directly. Loading a folder only fills the list and sets the output
// path; the class folders, the copies and dbg.txt appear when Button6 runs the sort. kAspectCases
// feeds both the direct test and the sort through the window, so a changed class border has to
// satisfy both.
class SortlingWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> tmp_;
  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<sortling::TForm1> form_;

  fs::path Dir(const char* name) const {
    const fs::path dir = fs::path(tmp_->path().toStdString()) / name;
    fs::create_directories(dir);
    return dir;
  }
  void Load(const fs::path& folder, const char* file) {
    dialogs_->files << Q(folder / file);
    Click(form_.get(), "Button1");
  }
  // Has to come after the last Load(), because each load points the output back to the "output"
  // folder of the pictures just loaded.
  void SetOutpath(const fs::path& folder) {
    dialogs_->folders << Q(folder);
    Click(form_.get(), "Button4");
  }
  // Returns a count instead of a yes or no, so 0 means fully locked, the array size means fully
  // free, and anything between exposes a button that was missed.
  int ButtonsEnabled() const {
    int enabled = 0;
    for (const char* name : kButtons) enabled += Control<QPushButton>(form_.get(), name)->isEnabled();
    return enabled;
  }
  // The initial text is "Finished Count = 0", while a sort writes "Finished Count = :0"; the colon
  // tells an untouched label from a run over no files.
  QString Progress() const { return Control<QLabel>(form_.get(), "lbcurrent")->text(); }
  static QStringList ClassFoldersAnd(QStringList more) {
    // The length is passed along because a string_view need not end in a null character.
    for (std::string_view f : sortling::kClassFolders) more << QString::fromLatin1(f.data(), f.size());
    more.sort();
    return more;
  }
  // Messages pile up over a test, so `runs` is the total so far. A failing QCOMPARE returns from
  // this helper alone: the caller goes on, but the test is marked as failed.
  void ExpectDone(int runs = 1) {
    QCOMPARE(dialogs_->messages.size(), runs);
    for (const auto& m : dialogs_->messages) {
      QCOMPARE(m.text, QStringLiteral("done"));
      QCOMPARE(m.caption, QStringLiteral("ok"));
    }
  }

 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    dialogs_ = std::make_unique<ScriptedDialogs>();
    form_ = std::make_unique<sortling::TForm1>(*dialogs_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  void cleanup() {
    // Reverse order of init(): the form still refers to the dialogs, and the temporary folder is
    // deleted from disk last.
    form_.reset();
    dialogs_.reset();
    tmp_.reset();
  }

  void showsItsControls() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("sortling - Quenrow"));
    QCOMPARE(form_->size(), QSize(335, 701));
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    const struct {
      const char* name;
      const char* text;
    } kTexts[] = {
        {"Button1", "LoadPics"},       {"Button12", "Clear All"},
        {"Button10", "About"},         {"Button11", "Exit"},
        {"Button4", "Set Outpath"},    {"Edit5", "d:\\outtest"},
        {"Button6", "Start!"},         {"cbnewname", "Rename orginal filename to a Digital ID"},
        {"Label1", "File Count"},      {"lbcurrent", "Finished Count = 0"},
        {"Label7", "File Path :"},
    };
    for (const auto& c : kTexts)
      QCOMPARE(Control<QWidget>(form_.get(), c.name)->property("text").toString(),
               QString::fromLatin1(c.text));
    // Renaming is off by default, so tests that expect original file names need no click on this
    // box.
    QVERIFY(!Control<QCheckBox>(form_.get(), "cbnewname")->isChecked());
    QCOMPARE(Control<QListWidget>(form_.get(), "flist1")->size(), QSize(321, 273));
    QCOMPARE(Control<QLabel>(form_.get(), "cellpicov")->size(), QSize(321, 201));
  }

  void aspectClasses_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<qint64>("percent");
    QTest::addColumn<QString>("folder");
    for (const AspectCase& c : kAspectCases)
      QTest::addRow("%d x %d", c.w, c.h) << c.w << c.h << qint64(c.percent) << QString(c.folder);
    // A picture without pixels has no ratio; it must yield 0 percent and land in "other" instead
    // of failing on a division by zero.
    QTest::newRow("empty") << 0 << 0 << qint64(0) << "other";
  }

  void aspectClasses() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(qint64, percent);
    QFETCH(QString, folder);
    const double ratio = AspectRatio(TBitmap24(w, h));
    // The cast is needed because QCOMPARE wants equal types, and std::int64_t can be long where
    // qint64 is long long.
    QCOMPARE(qint64(sortling::AspectPercent(ratio)), percent);
    QCOMPARE(QString::fromLatin1(sortling::AspectClassFolder(percent).data()), folder);
  }

  // Every listed file is copied unchanged into its class folder; an .ico
  // the loader does not read goes to "other"; dbg.txt names the last copy.
  void sortsIntoClassFolders() {
    const fs::path pics = Dir("pics");
    for (const AspectCase& c : kAspectCases) {
      // Keeps the files small without changing the class: 4000x3000.bmp really holds 4 x 3 pixels
      // and 1920x1080.bmp 16 x 9. Sides without a common divisor, as in 1401 x 1000, stay at full
      // size.
      const int g = std::gcd(c.w, c.h);
      WriteBmp24(pics / QStringLiteral("%1x%2.bmp").arg(c.w).arg(c.h).toStdString(), c.w / g,
                 c.h / g);
    }
    WriteJpeg(pics / "photo.JPG", 30, 20);
    WriteText(pics / "icon.ico", "not a picture the loader knows");
    WriteText(pics / "notes.txt", "x");

    Load(pics, "notes.txt");
    // The table rows plus photo.JPG and icon.ico; notes.txt is not a picture and does not count.
    const int count = int(std::size(kAspectCases)) + 2;
    QCOMPARE(Control<QLabel>(form_.get(), "Label1")->text(), QStringLiteral("File Count =%1").arg(count));
    const fs::path out = pics / "output";
    QCOMPARE(Control<QLineEdit>(form_.get(), "Edit5")->text(), Q(out));
    QVERIFY(!fs::exists(out));  // made by the sort, not by loading

    // The start value -1 cannot be a count, so a message box that never opened is told apart from
    // one that found every button locked.
    int enabledDuringRun = -1;
    dialogs_->onMessage = [&](const ScriptedDialogs::Message&) { enabledDuringRun = ButtonsEnabled(); };
    Click(form_.get(), "Button6");
    ExpectDone();
    QCOMPARE(enabledDuringRun, 0);
    QCOMPARE(ButtonsEnabled(), int(std::size(kButtons)));
    QCOMPARE(Progress(), QStringLiteral("Finished Count = :%1").arg(count));

    // All class folders are expected, whether or not a picture falls into them.
    QCOMPARE(Entries(out), ClassFoldersAnd({"dbg.txt"}));
    auto copiedAs = [&](const fs::path& name, const char* folder) {
      return ReadBytes(out / folder / name) == ReadBytes(pics / name);
    };
    for (const AspectCase& c : kAspectCases) {
      const std::string name = QStringLiteral("%1x%2.bmp").arg(c.w).arg(c.h).toStdString();
      QVERIFY2(copiedAs(name, c.folder), name.c_str());
    }
    QVERIFY(copiedAs("photo.JPG", "3x2"));
    QVERIFY(copiedAs("icon.ico", "other"));
    QVERIFY(!fs::exists(out / "other" / "notes.txt"));
    auto* flist1 = Control<QListWidget>(form_.get(), "flist1");
    // Read from the list itself, since the order in which the folder was scanned is not known
    // beforehand.
    const fs::path last = PathOf(flist1->item(flist1->count() - 1)->text());
    // The file holds the bare name without a line end. native() is a std::string on POSIX systems,
    // which this comparison relies on.
    QCOMPARE(ReadBytes(out / "dbg.txt"), last.filename().native());
  }

  // With "Digital ID" on, a copy is named after its line: the third line,
  // beach.jpg, becomes 2.jpg; the extension keeps its case.
  void renamesCopiesToTheirLineNumber() {
    // One picture per folder makes the line numbers predictable: lines follow the order of the
    // loads, whereas the order within a single folder is open.
    const fs::path a = Dir("a"), b = Dir("b"), c = Dir("c"), out = Dir("out");
    WriteBmp24(a / "first.BMP", 4, 3);
    WriteBmp24(b / "second.bmp", 5, 5);
    WriteJpeg(c / "beach.jpg", 30, 20);
    Load(a, "first.BMP");
    Load(b, "second.bmp");
    Load(c, "beach.jpg");
    SetOutpath(out);
    // The chooser opens at the current output folder, here the one set by the last load, even
    // though it does not exist yet.
    QCOMPARE(dialogs_->chooserStarts, QStringList{Q(c / "output")});
    Click(form_.get(), "cbnewname");
    QVERIFY(Control<QCheckBox>(form_.get(), "cbnewname")->isChecked());

    Click(form_.get(), "Button6");
    ExpectDone();
    // Numbering starts at 0 and runs on across class folders: 4 x 3 is 133 percent, 5 x 5 is 100
    // and 30 x 20 is 150, so the three copies land in three folders as 0, 1 and 2.
    QCOMPARE(ReadBytes(out / "4x3" / "0.BMP"), ReadBytes(a / "first.BMP"));
    QCOMPARE(ReadBytes(out / "1x1" / "1.bmp"), ReadBytes(b / "second.bmp"));
    QCOMPARE(ReadBytes(out / "3x2" / "2.jpg"), ReadBytes(c / "beach.jpg"));
    QCOMPARE(Entries(out / "3x2"), QStringList{"2.jpg"});
    // The name recorded is that of the copy, not of the source beach.jpg.
    QCOMPARE(ReadBytes(out / "dbg.txt"), std::string("2.jpg"));
    QVERIFY(!fs::exists(c / "output"));
  }

  // Of two pictures with one name the first listed is kept, and a second
  // run into the same output copies nothing over what is there.
  void neverOverwritesACopy() {
    const fs::path a = Dir("a"), b = Dir("b");
    // Same name and same shape, so both aim at one target in 1x1; the different colours reveal
    // which of them was copied.
    WriteBmp24(a / "same.bmp", 2, 2, 0xFF0000);
    WriteBmp24(b / "same.bmp", 2, 2, 0x0000FF);
    Load(a, "same.bmp");
    Load(b, "same.bmp");
    // The output lies below b, as the later load decides.
    const fs::path copy = b / "output" / "1x1" / "same.bmp";

    Click(form_.get(), "Button6");
    QCOMPARE(ReadBytes(copy), ReadBytes(a / "same.bmp"));
    // A marker is needed here: copying the same picture again would leave equal bytes and go
    // unnoticed.
    WriteText(copy, "changed after the first run");
    Click(form_.get(), "Button6");
    QCOMPARE(ReadBytes(copy), std::string("changed after the first run"));
    QCOMPARE(Entries(b / "output" / "1x1"), QStringList{"same.bmp"});
    // Files that are skipped because their target exists still count as finished.
    QCOMPARE(Progress(), QStringLiteral("Finished Count = :2"));
    ExpectDone(2);
  }

  void clearAllThenStartMakesOnlyTheFolders() {
    const fs::path pics = Dir("pics");
    WriteBmp24(pics / "p.bmp", 4, 3);
    Load(pics, "p.bmp");
    // Empties the list but keeps the output folder, which is why the sort below is not refused.
    Click(form_.get(), "Button12");
    QCOMPARE(Control<QListWidget>(form_.get(), "flist1")->count(), 0);
    QCOMPARE(Control<QLabel>(form_.get(), "Label1")->text(), QStringLiteral("File Count =0"));

    Click(form_.get(), "Button6");
    ExpectDone();
    QCOMPARE(Progress(), QStringLiteral("Finished Count = :0"));
    // No dbg.txt is expected, since there was no copy to name.
    QCOMPARE(Entries(pics / "output"), ClassFoldersAnd({}));
    for (std::string_view f : sortling::kClassFolders) QVERIFY(Entries(pics / "output" / f).isEmpty());
  }

  void refusesToStartWithoutOutputFolder() {
    Click(form_.get(), "Button6");
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].text, QStringLiteral("Please choose an output folder first."));
    QCOMPARE(dialogs_->messages[0].caption, QStringLiteral("Caution"));
    QCOMPARE(Progress(), QStringLiteral("Finished Count = 0"));
    QCOMPARE(ButtonsEnabled(), int(std::size(kButtons)));
  }

  // A click shows the text of Edit5 joined with the file name and previews
  // the picture; text typed into Edit5 is not where the sort writes.
  void clickOnLineShowsTargetAndPreview() {
    const fs::path pics = Dir("pics");
    WriteBmp24(pics / "wide.bmp", 1000, 500);
    Load(pics, "wide.bmp");
    const fs::path typed = fs::path(tmp_->path().toStdString()) / "typed";
    auto* edit5 = Control<QLineEdit>(form_.get(), "Edit5");
    edit5->clear();
    // Sends real key events, so the edit reports the change as it would for a user; setText()
    // would not emit textEdited.
    QTest::keyClicks(edit5, Q(typed));

    ClickLine(Control<QListWidget>(form_.get(), "flist1"), 0);
    QCOMPARE(Control<QLabel>(form_.get(), "Label7")->text(), Q(typed / "wide.bmp"));
    QCOMPARE(Control<QLabel>(form_.get(), "cellpicov")->pixmap().size(), QSize(321, 160));

    Click(form_.get(), "Button6");
    // 1000 / 500 is 200 percent, which belongs to "fat". The copy goes to the folder set by
    // loading, whatever the edit shows.
    QVERIFY(fs::exists(pics / "output" / "fat" / "wide.bmp"));
    QVERIFY(!fs::exists(typed));
  }

  void aboutShowsModelessAndExitCloses() {
    Click(form_.get(), "Button10");
    // Found through the form, so the box has to be its child.
    auto* about = form_->findChild<TAboutBox*>();
    QVERIFY(about && about->isVisible() && !about->isModal());
    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    QCOMPARE(about->ProductName->text(), QStringLiteral("Zorbel Image Tool "));
    QCOMPARE(about->Version->text(), QStringLiteral("V1.0"));
    QCOMPARE(about->ToolName->text(), QStringLiteral("sortling"));
    QCOMPARE(about->Comments->text(),
             QStringLiteral("This tool is designed to isolation  pictures with different aspect ratios."));
    QTest::mouseClick(about->OKButton, Qt::LeftButton);
    QVERIFY(!about->isVisible());
    // Only hides the form, which cleanup() then destroys; the application runs on for the tests
    // that follow.
    Click(form_.get(), "Button11");
    QVERIFY(!form_->isVisible());
  }
};

}  // namespace zb::test

QTEST_MAIN(zb::test::SortlingWindowTest)
#include "test_sortling.moc"
