// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/windows/make_library_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "gui/windows/gui_support.h"
#include "gui/windows/zorbel_shared.h"
#include "gui/windows/zorbel_dialogs.h"
#include "library/catalogue.h"
#include "library/library_builder.h"
#include "library/library_roots.h"

namespace fs = std::filesystem;

namespace zb {
namespace {

// Progress into the bar, files left out into the log, events processed
// after every file so the window stays responsive.
class TWindowProgress final : public TProgress {
 public:
  // Keeps references only, so both widgets have to outlive it; btmakeClick holds it on the stack
  // for the length of one build.
  TWindowProgress(QProgressBar& bar, QPlainTextEdit& log) : bar_(bar), log_(log) {}
  void Progress(int percent) override { bar_.setValue(percent); }
  void Log(const std::string& line) override { log_.appendPlainText(QString::fromStdString(line)); }
  // Handlers can run in here while btmakeClick is still waiting for the build, which is why
  // SetBusy turns the controls off first: a second click on btmake cannot start another build
  // inside this one.
  void Yield() override { QCoreApplication::processEvents(); }

 private:
  QProgressBar& bar_;
  QPlainTextEdit& log_;
};

}  // namespace

TfMakeLibrary::TfMakeLibrary(TZorbelShared& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      app_(app) {
  setObjectName(QStringLiteral("fmakelibrary"));
  setWindowTitle(QStringLiteral("Make Photo Library"));
  // Not modal, so the main window stays usable while this one is open.
  setModal(false);
  setFixedSize(480, 440);

  auto* nameLabel = MakeNamed<QLabel>(this, "lbname", 12, 14, 100, 20);
  nameLabel->setText(QStringLiteral("Library Name"));
  elibname = MakeNamed<QLineEdit>(this, "elibname", 112, 12, 356, 24);

  auto* foldersLabel = MakeNamed<QLabel>(this, "lbfolderscaption", 12, 46, 300, 20);
  foldersLabel->setText(QStringLiteral("Photo Folders"));
  lbfolders = MakeNamed<QListWidget>(this, "lbfolders", 12, 68, 346, 110);
  lbfolders->setSelectionMode(QAbstractItemView::ExtendedSelection);
  btaddfolder = MakeNamed<QPushButton>(this, "btaddfolder", 366, 68, 102, 25);
  btaddfolder->setText(QStringLiteral("Add Folder"));
  btremove = MakeNamed<QPushButton>(this, "btremove", 366, 100, 102, 25);
  btremove->setText(QStringLiteral("Remove Folder"));

  cbsubfolders = MakeNamed<QCheckBox>(this, "cbsubfolders", 12, 186, 220, 22);
  cbsubfolders->setText(QStringLiteral("Include Sub-folders"));
  cbsubfolders->setChecked(true);
  cbtilelib = MakeNamed<QCheckBox>(this, "cbtilelib", 240, 186, 228, 22);
  cbtilelib->setText(QStringLiteral("Tile Library"));

  lbwhere = MakeNamed<QLabel>(this, "lbwhere", 12, 214, 456, 36);
  lbwhere->setWordWrap(true);
  // An empty path means there is no root. The label is set only once, here, whereas btmakeClick
  // asks for the root again at each build.
  const fs::path root = LibraryRoot();
  lbwhere->setText(root.empty() ? QStringLiteral("There is no folder for your photo libraries.")
                                : QStringLiteral("Saved in ") + FromPath(root));

  pbprogress = MakeNamed<QProgressBar>(this, "pbprogress", 12, 254, 456, 20);
  pbprogress->setRange(0, 100);
  pbprogress->setValue(0);
  mlog = MakeNamed<QPlainTextEdit>(this, "mlog", 12, 280, 456, 112);
  mlog->setReadOnly(true);
  mlog->setLineWrapMode(QPlainTextEdit::NoWrap);

  btmake = MakeNamed<QPushButton>(this, "btmake", 268, 402, 108, 27);
  btmake->setText(QStringLiteral("Make Library"));
  // Enter in the name field presses this button.
  btmake->setDefault(true);
  btclose = MakeNamed<QPushButton>(this, "btclose", 384, 402, 84, 27);
  btclose->setText(QStringLiteral("Close"));

  connect(btaddfolder, &QPushButton::clicked, this, &TfMakeLibrary::btaddfolderClick);
  connect(btremove, &QPushButton::clicked, this, &TfMakeLibrary::btremoveClick);
  connect(btmake, &QPushButton::clicked, this, &TfMakeLibrary::btmakeClick);
  // Closing only hides the window. The main window keeps its pointer and shows the same object
  // again, with the name, folders and log still in it.
  connect(btclose, &QPushButton::clicked, this, &QDialog::close);
  CentreOnScreen(*this);
}

fs::path TfMakeLibrary::LibraryRoot() const { return UserLibraryRoot(); }

void TfMakeLibrary::btaddfolderClick() {
  // Starts at the folder added last, so that its neighbours are quick to reach; with an empty list
  // no start is given.
  const QString start = lbfolders->count() > 0 ? lbfolders->item(lbfolders->count() - 1)->text()
                                               : QString();
  const QString folder =
      app_.Dialogs->ChooseFolder(this, QStringLiteral("Choose a folder of photos"), start);
  if (folder.isEmpty()) return;
  // A path already in the list is not added again, so its photos are not requested twice.
  if (lbfolders->findItems(folder, Qt::MatchExactly).isEmpty()) lbfolders->addItem(folder);
}

void TfMakeLibrary::btremoveClick() {
  // Deleting an item also takes it out of the list widget. selectedItems returns a list of its
  // own, so the loop is not disturbed by the rows going away.
  for (QListWidgetItem* item : lbfolders->selectedItems()) delete item;
}

void TfMakeLibrary::SetBusy(bool busy) {
  // The element type is written out because the pointers have different widget types and could not
  // be deduced as one. The log and the progress bar are left enabled, so the log can be scrolled
  // during a build.
  for (QWidget* w : std::initializer_list<QWidget*>{elibname, lbfolders, btaddfolder, btremove,
                                                    cbsubfolders, cbtilelib, btmake, btclose})
    w->setEnabled(!busy);
}

// Gathers the request, then checks the name, the folders and an existing library in that order;
// each refusal returns before anything is built or the last log is cleared.
void TfMakeLibrary::btmakeClick() {
  TLibraryBuildRequest request;
  // Outer blanks are dropped before the check and the path: "  Holiday " becomes "Holiday".
  request.Name = elibname->text().trimmed().toStdString();
  for (int i = 0; i < lbfolders->count(); ++i) request.Folders.push_back(ToPath(lbfolders->item(i)->text()));
  request.Recursive = cbsubfolders->isChecked();
  request.Tile = cbtilelib->isChecked();
  const QString caution = QStringLiteral("Caution");
  // An empty text means the name is accepted. This comes before the name is joined to the root
  // below, so a refused name never becomes part of a path.
  if (const std::string problem = LibraryNameProblem(request.Name); !problem.empty()) {
    app_.Dialogs->ShowMessage(this, QString::fromStdString(problem), caution);
    return;
  }
  if (request.Folders.empty()) {
    app_.Dialogs->ShowMessage(this, QStringLiteral("Choose at least one folder of photos."), caution);
    return;
  }
  const fs::path root = LibraryRoot();
  std::error_code ec;
  // With an error code exists does not throw; a failed look counts as not there, and the build
  // then runs without Replace.
  if (!root.empty() && fs::exists(root / request.Name, ec)) {
    if (!app_.Dialogs->AskYesNo(this,
                                QStringLiteral("A photo library named \"%1\" already exists. Replace it?")
                                    .arg(QString::fromStdString(request.Name)),
                                QStringLiteral("Confirm")))
      return;
    request.Replace = true;
  }

  mlog->clear();
  pbprogress->setValue(0);
  SetBusy(true);
  TWindowProgress progress(*pbprogress, *mlog);
  try {
    // InitLibraryRoot is called inside the try as well, so an exception from it also ends in the
    // log and the error message.
    const TLibraryBuildResult made =
        BuildPhotoLibrary(root, {InitLibraryRoot(app_.ProgramDir)}, request, progress);
    // Needed here and in the handler below: a way out without it would leave the controls
    // disabled.
    SetBusy(false);
    const QString done = QStringLiteral("Photo library \"%1\" made with %2 photos.")
                             .arg(QString::fromStdString(request.Name))
                             .arg(made.PhotoCount);
    mlog->appendPlainText(done);
    // Raised only after a build that succeeded; a failed one leaves the count as it was.
    ++app_.LibraryListVersion;
    app_.Dialogs->ShowMessage(this, done, QStringLiteral("Done"));
  } catch (const std::exception& e) {
    SetBusy(false);
    mlog->appendPlainText(QString::fromStdString(e.what()));
    app_.Dialogs->ShowMessage(this, QString::fromStdString(e.what()), QStringLiteral("Error"));
  }
}

}  // namespace zb
