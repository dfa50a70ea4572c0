// SPDX-License-Identifier: GPL-3.0-or-later
// "Make Photo Library": from the Tools menu, a library of the user's photos
// is made in their data folder, replaced only after a Yes, and refused with
// a message for a bad name or no folder.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "app/windows/startup.h"
#include "gui_test_support.h"
#include "gui_test_support_studio.h"
#include "imaging/jpeg_codec.h"
#include "library/catalogue.h"
#include "library/library_roots.h"
#include "render/windows/render_monitor.h"
#include "viewer/windows/main_window.h"
#include "setup/windows/beginner_window.h"
#include "viewer/windows/make_library_window.h"

namespace fs = std::filesystem;
using namespace zb;
using zb::test::Control;

// Drives the real program object through its widgets, with scripted dialogs answering in place of
// the user, and checks both what the window shows and what lands on disk. Qt Test calls init
// before the test function and cleanup after it, so the program runs on a fresh studio folder and
// its own data folder. The single test is one long sequence: later steps rely on the name, folder
// and library left by earlier ones.
class TestMakeLibraryWindow : public QObject {
  Q_OBJECT

  std::unique_ptr<zb::test::TestStudio> studio;
  // Handed to the program on construction, and declared before it so that the program is destroyed
  // first.
  zb::test::ScriptedZorbelDialogs dialogs;
  std::unique_ptr<TZorbelProgram> program;
  QByteArray oldData;

 private slots:
  void init() {
    studio = std::make_unique<zb::test::TestStudio>();
    dialogs = {};
    oldData = qgetenv("XDG_DATA_HOME");
    // Set before the program is built, so that whatever it looks up from the start already points
    // into the test folder and not into the user's own data.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((studio->Root() / "data").string()));
    program = std::make_unique<TZorbelProgram>(studio->ProgramDir(), dialogs);
    program->App.RenderMonitor->PauseMilliseconds = 0;
  }
  void cleanup() {
    // The program goes first, while the environment it ran with is still in place.
    program.reset();
    // qgetenv gives an empty array both for an unset variable and for an empty one, so both end up
    // unset.
    if (oldData.isEmpty())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", oldData);
  }

  void MakesReplacesAndRefuses() {
    const fs::path photos = studio->Root() / "holiday";
    fs::create_directories(photos / "day 2");
    for (const char* name : {"p0.jpg", "p1.jpg", "p2.jpg"})
      SaveJpeg(TBitmap32(24, 16, Color32(40, 90, 200)), photos / name, 90);
    // The one photo in a sub-folder: 3 + 1 = 4 with sub-folders, 3 without, which tells the two
    // runs below apart.
    SaveJpeg(TBitmap32(24, 16, Color32(1, 2, 3)), photos / "day 2" / "q.jpg", 90);
    std::ofstream(photos / "notes.txt") << "not a picture";

    TForm1& main = program->MainWindow();
    main.MakePhotoLibrary1->trigger();
    TfMakeLibrary* w = main.MakeLibraryWindow();
    QVERIFY(w && w->isVisible());
    const fs::path root = studio->Root() / "data" / "zorbel" / "PhotoLibs";
    QCOMPARE(w->lbwhere->text(), QStringLiteral("Saved in ") + QString::fromStdString(root.string()));

    // Refusals: no name, a slash, no folder.
    struct Refusal {
      QString Name;
      QString Message;
    };
    for (const Refusal& r : {Refusal{"", "The library needs a name."},
                             Refusal{"a/b", "A library name cannot hold a slash: a/b"},
                             Refusal{"Holiday", "Choose at least one folder of photos."}}) {
      dialogs.messages.clear();
      // The last round leaves "Holiday" in the field, and the successful run below uses it.
      w->elibname->setText(r.Name);
      w->btmake->click();
      QCOMPARE(dialogs.messages.size(), 1);
      QCOMPARE(dialogs.messages[0].text, r.Message);
      QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Caution"));
    }
    // A refusal must leave nothing behind, not even the empty parent folder.
    QVERIFY(!fs::exists(root));

    dialogs.folders.push_back(QString::fromStdString(photos.string()));
    dialogs.folders.push_back(QString::fromStdString(photos.string()));  // the same twice: listed once
    w->btaddfolder->click();
    w->btaddfolder->click();
    QCOMPARE(w->lbfolders->count(), 1);
    dialogs.messages.clear();
    // The results are checked straight after the click with no waiting, so the making has to be
    // finished when click() returns.
    w->btmake->click();
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].text, QStringLiteral("Photo library \"Holiday\" made with 4 photos."));
    QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Done"));
    QCOMPARE(w->pbprogress->value(), 100);
    QVERIFY(w->mlog->toPlainText().contains(
        QStringLiteral("Skipped (not a picture of a type this program reads): ") + QString::fromStdString((photos / "notes.txt").string())));
    QCOMPARE(program->App.LibraryListVersion, 1);
    // The Beginner window lists it, last, the next time it is opened.
    program->App.Beginner->PrepareShow();
    QListWidget* liblist = program->App.Beginner->liblist;
    // Guards the next line: with an empty list, item(-1) would be null.
    QVERIFY(liblist->count() >= 1);
    QCOMPARE(liblist->item(liblist->count() - 1)->text(), QStringLiteral("Holiday"));
    QCOMPARE(program->App.Beginner->LibraryPaths().back(), (root / "Holiday").string());
    program->App.Beginner->hide();
    QCOMPARE(ListAllLibraries(studio->ProgramDir(), -1).back(), (root / "Holiday").string());
    QCOMPARE(ReadLibraryConfig(root / "Holiday" / "libcfg.cfg").PhotoCount, 4);
    zb::test::GrabIfAsked(*w, "make_library_window");

    // The same name again: asked first; No keeps the library as it was.
    w->cbsubfolders->setChecked(false);
    // With sub-folders now off, both changes show up in the config file if the library is really
    // replaced: 3 photos and the tile type.
    w->cbtilelib->setChecked(true);
    dialogs.messages.clear();
    dialogs.answers = {false};
    w->btmake->click();
    // Questions are not cleared earlier, so a count of 1 also proves that the first making asked
    // nothing.
    QCOMPARE(dialogs.questions.size(), 1);
    QCOMPARE(dialogs.questions[0].text,
             QStringLiteral("A photo library named \"Holiday\" already exists. Replace it?"));
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(ReadLibraryConfig(root / "Holiday" / "libcfg.cfg").PhotoCount, 4);
    dialogs.answers = {true};
    w->btmake->click();
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].caption, QStringLiteral("Done"));
    const Tlibcfg replaced = ReadLibraryConfig(root / "Holiday" / "libcfg.cfg");
    QCOMPARE(replaced.PhotoCount, 3);
    QCOMPARE(replaced.coltype, kTileLibraryType);
    // One step for each library made: the refusals and the No added none.
    QCOMPARE(program->App.LibraryListVersion, 2);
    QVERIFY(w->btmake->isEnabled());
  }
};

// Q_OBJECT is used in a .cpp, so the moc output has to be included after the class.
QTEST_MAIN(TestMakeLibraryWindow)
#include "test_make_library_window.moc"
