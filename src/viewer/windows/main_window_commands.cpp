// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands, as the tool bar and the menus run them: new,
// load, open, save and save picture of a project, and the windows, folders,
// documents and web pages the window opens. They are members of TForm1,
// declared in main_window.h.
#include <filesystem>

#include "gui/windows/gui_support.h"
#include "gui/windows/zorbel_dialogs.h"
#include "model/project_files.h"
#include "viewer/project_commands.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/make_library_window.h"
#include "viewer/windows/mosaic_view.h"

namespace fs = std::filesystem;

namespace zb {

namespace {

const QString kProjectFilter = QStringLiteral("Zorbel8 Project file (*.zb8)");

}  // namespace

void TForm1::NewProject() {
  if (!app_.Dialogs->AskYesNo(this, QStringLiteral("Start New Mosaic Project?"), QStringLiteral("Confirm")))
    return;
  AskToSaveCellEdits();
  ShowModeChooser();
}

void TForm1::ShowModeChooser() { app_.ShowModeChooser(); }

void TForm1::LoadProjectDialog() {
  QString start;
  try {
    start = FromPath(ProjectsRoot()) + QLatin1Char('/');
  } catch (const std::exception& e) {
    // No projects folder: say why before the dialog opens elsewhere.
    app_.Dialogs->ShowMessage(this, QString::fromLocal8Bit(e.what()), QStringLiteral("Caution"));
  }
  const QString file = app_.Dialogs->OpenFile(this, QStringLiteral("Load"), start, kProjectFilter);
  if (!file.isEmpty()) OpenProject(ToPath(file), true);
  RefreshView();
}

void TForm1::OpenProjectDialog() {
  const QString start = FromPath(app_.ProgramDir / "projects");
  const QString file = app_.Dialogs->OpenFile(this, QStringLiteral("Open Project"), start, kProjectFilter);
  if (!file.isEmpty()) OpenProject(ToPath(file), false);
  RefreshView();
}

bool TForm1::OpenProject(const fs::path& file, bool checkVersion) {
  AskToSaveCellEdits();
  if (app_.Engine.Running) {
    // The running job keeps its project; this one is opened when it ends.
    app_.WhenIdle([this, file, checkVersion] { OpenProjectNow(file, checkVersion); });
    return true;
  }
  return OpenProjectNow(file, checkVersion);
}

bool TForm1::OpenProjectNow(const fs::path& file, bool checkVersion) {
  const TOpenProjectResult r = OpenProjectFile(app_.Engine, file, checkVersion);
  if (r.Ok()) {
    ClearStatusTexts();  // nothing of the last project stays
    RememberProject(file);
    dd1->setFocus();  // the keys scroll the view at once
    app_.RequestRender();
    return true;
  }
  app_.Dialogs->ShowMessage(this, QString::fromLocal8Bit(r.Message), QStringLiteral("Error"));
  return false;
}

void TForm1::SaveProjectAsked() {
  if (!FolderExists(app_.Engine.Project.Projectpath)) return;
  if (RefuseSave()) return;
  if (app_.Dialogs->AskYesNo(this, QStringLiteral("Save changes to current project?"), QStringLiteral("Caution")))
    SaveProjectNow();
}

void TForm1::SaveProjectNow() {
  if (RefuseSave()) return;
  Guarded([this] { app_.CellTools.SaveProject(); });
}

QString TForm1::CellToolsRefusal() const {
  if (app_.Engine.Running)
    return QStringLiteral("The mosaic is still being drawn: the cell tools work when the render job has ended.");
  if (!app_.Engine.MosaicDrawn && app_.Engine.MosaicCanvas.Width() > 0)
    return QStringLiteral(
        "The mosaic was not drawn to its end (the render was stopped or failed): open the project again to "
        "render it, then change its cells.");
  return QString();
}

bool TForm1::RefuseSave() {
  // What the job wrote is on disk already; until a render has drawn the
  // mosaic there is nothing more that a save could keep.
  if (app_.Engine.Running || app_.Engine.MosaicDrawn || !FolderExists(app_.Engine.Project.Projectpath))
    return false;
  app_.Dialogs->ShowMessage(this,
                            QStringLiteral("The mosaic was not drawn to its end (the render was stopped or "
                                           "failed), so there is nothing to save: the project keeps what the "
                                           "render wrote. Open the project again to render it."),
                            QStringLiteral("Caution"));
  return true;
}

void TForm1::SavePicture() { SaveMosaicPicture(this, app_); }

void TForm1::ShowOverview() { app_.ShowOverview(); }

void TForm1::ShowFiles() {
  if (FolderExists(app_.Engine.Project.Projectpath))
    app_.Dialogs->ShowFolder(this, QString::fromLocal8Bit(app_.Engine.Project.Projectpath));
}

void TForm1::OpenToolBox() {
  const fs::path folder = app_.ProgramDir / "toolkit";
  if (FolderExists(folder)) app_.Dialogs->ShowFolder(this, FromPath(folder));
}

void TForm1::OpenHelp() {
  const fs::path file = app_.ProgramDir / "zb8help.pdf";
  std::error_code ec;
  if (fs::is_regular_file(file, ec))
    app_.Dialogs->ShowDocument(this, FromPath(file));
  else
    app_.Dialogs->ShowMessage(this, QStringLiteral("zb8help.pdf file is missing."), QStringLiteral("Caution"));
}

void TForm1::OpenToolHelp() {
  const fs::path file = app_.ProgramDir / "toolhelp.txt";
  std::error_code ec;
  if (fs::is_regular_file(file, ec))
    app_.Dialogs->ShowDocument(this, FromPath(file));
  else
    app_.Dialogs->ShowMessage(this, QStringLiteral("Toolhelp.txt file is missing."), QStringLiteral("Caution"));
}

void TForm1::OpenHomePage() { app_.Dialogs->ShowWebPage(this, QString::fromStdString(settings_.HomePage)); }

void TForm1::OpenSupportForum() {
  app_.Dialogs->ShowWebPage(this, QString::fromStdString(settings_.SupportForum));
}

void TForm1::ShowAbout() { app_.ShowAbout(); }

void TForm1::ShowMakeLibrary() {
  if (!makeLibrary_) makeLibrary_ = new TfMakeLibrary(app_, this);
  ShowAndRaise(*makeLibrary_);
}

}  // namespace zb
