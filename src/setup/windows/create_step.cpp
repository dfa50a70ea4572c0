// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/windows/create_step.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <chrono>
#include <optional>

#include "gui/windows/zorbel_dialogs.h"
#include "gui/windows/zorbel_shared.h"
#include "model/project_files.h"
#include "setup/windows/mode_window.h"
#include "setup/windows/pattern_tab.h"
#include "setup/windows/photo_lists.h"
#include "setup/windows/window_pictures.h"

namespace zb {

// Builds the output tab, fills in the project brief and carries out Create. The widgets are stored
// in the window's own fields, so BuildOutputTab has to run before the brief or Create can use
// them. Both ShowBrief and CreateNow call btupdateall first, so that they work from the current
// controls. Create waits for a running render, then checks, writes the project and requests the
// render; a refusal or an exception ends it earlier with the window still open. The step keeps a
// reference to the window, which must outlive it.
TCreateStep::TCreateStep(TModeWindow& window) : w_(window) {}

QWidget* TCreateStep::BuildOutputTab(const char* caption) {
  TModeWindow& w = w_;
  auto* tab = Named(new QWidget, "TabOutput");
  QVBoxLayout* v = Column(tab);
  v->addWidget(Label(QStringLiteral("Project Brief")));
  w.Memo1 = Named(new QPlainTextEdit, "Memo1");
  w.Memo1->setReadOnly(true);
  w.Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  v->addWidget(w.Memo1, 1);
  v->addWidget(Label(QStringLiteral("Project directory")));
  auto* dir = new QHBoxLayout;
  w.Eprjdir = Named(new QLineEdit, "Eprjdir");
  w.Button2 = Named(new QPushButton(QStringLiteral("Browse Directory")), "Button2");
  dir->addWidget(w.Eprjdir, 1);
  dir->addWidget(w.Button2);
  v->addLayout(dir);
  auto* bottom = new QHBoxLayout;
  // The Tile window gets no safe mode box, so cbsafe must be null there: CreateNow tests the
  // pointer before reading it.
  if (w.Mode() != TMosaicMode::Tile) {
    w.cbsafe = Named(new QCheckBox(QStringLiteral("SafeMode Rendering")), "cbsafe");
    bottom->addWidget(w.cbsafe);
  }
  bottom->addStretch(1);
  w.sboutput = Named(new QPushButton(w.Mode() == TMosaicMode::Tile ? QStringLiteral("Create Mosaic")
                                                                   : QStringLiteral("Create Photo Mosaic")),
                     "sboutput");
  w.sboutput->setMinimumHeight(34);
  QFont bold = w.sboutput->font();
  bold.setBold(true);
  w.sboutput->setFont(bold);
  bottom->addWidget(w.sboutput);
  v->addLayout(bottom);
  // With the window as context object, Qt drops these connections when the window is destroyed.
  // The lambdas capture this step, so it must exist for as long as the buttons can be clicked.
  QObject::connect(w.Button2, &QPushButton::clicked, &w, [this] { Button2Click(); });
  QObject::connect(w.sboutput, &QPushButton::clicked, &w, [this] { sboutputClick(); });
  w.Tabs->addTab(tab, QString::fromLatin1(caption));
  return tab;
}

void TCreateStep::ShowBrief() {
  TModeWindow& w = w_;
  // The result is ignored, so the brief is written even when the update returns false; CreateNow
  // stops in that case. The update must come before the cell count below, which reads the working
  // project.
  w.btupdateall();
  TBriefInput in;
  in.MainImageName = w.lbmainfilename->text().toStdString();
  in.MosaicSize = w.lbmosaicsize->text().toStdString();
  // A window has either the pixel cell fields or the tile fields. A null ecw selects the tile
  // texts, which are in the tile unit and not in pixels.
  if (w.ecw) {
    in.CellWidth = w.ecw->text().toStdString();
    in.CellHeight = w.ech->text().toStdString();
  } else {
    in.CellWidth = w.etilewd->text().toStdString();
    in.CellHeight = w.etileht->text().toStdString();
  }
  in.MaskName = w.cbmask->currentText().toStdString();
  in.PatternName = w.cbpattern->currentText().toStdString();
  in.CellCount = w.WorkingProject().CountPatternCells(w.Pattern().ShapeChoice().Record);
  in.SelectedCount = w.Photos().SelectedPhotoCount();
  in.CheckedLibraryNames = w.Photos().CheckedLibraryNames();
  in.OwnPhotoCount = w.myphotolist->count();
  QStringList lines;
  for (const std::string& line : ProjectBrief(w.Mode(), in)) lines << TextOf(line);
  w.Memo1->setPlainText(lines.join('\n'));
}

void TCreateStep::Button2Click() {
  const QString folder =
      w_.App().Dialogs->ChooseFolder(&w_, QStringLiteral("Browse Directory"), w_.Eprjdir->text());
  // An empty answer keeps the directory already entered.
  if (!folder.isEmpty()) w_.Eprjdir->setText(folder + "/");
}

void TCreateStep::sboutputClick() {
  // The running job must never see the main project change: Create waits
  // until the job has ended, then goes on by itself.
  TZorbelShared& app = w_.App();
  if (app.Engine.Running) {
    // One waiting Create is enough; a second click must not queue another project.
    if (createPending_) return;
    // Set before the message is shown, so a click handled while the dialog is open already finds
    // the request pending.
    createPending_ = true;
    w_.sboutput->setEnabled(false);
    app.Dialogs->ShowMessage(&w_,
                             QStringLiteral("A render is running. The project will be created when it has ended."),
                             QStringLiteral("Create"));
  }
  // Both cases pass through here, whether or not a render was running.
  app.WhenIdle([this] {
    // The flag and the button are restored before CreateNow, so the user can try again after a
    // refusal or an error.
    createPending_ = false;
    w_.sboutput->setEnabled(true);
    CreateNow();
  });
}

void TCreateStep::CreateNow() {
  TModeWindow& w = w_;
  TZorbelShared& app = w.App();
  // Taken before any message can appear, so time spent reading one does not shift the moment
  // handed to CreateProjectOnDisk.
  const auto now = std::chrono::system_clock::now();
  // This goes straight into the engine's options, ahead of the checks, so it stays set even if
  // Create is then refused.
  if (w.cbsafe) app.Engine.IndexOptions.SafeMode = w.cbsafe->isChecked();
  if (!w.btupdateall()) return;
  // The photo selection and main image are checked before the settings, and only the first refusal
  // is shown.
  if (const std::optional<TCreateRefusal> refusal =
          CheckCreate(w.Photos().SelectedPhotoCount(), w.WorkingProject().OrgMainimageFilename)) {
    app.Dialogs->ShowMessage(&w, TextOf(refusal->Text), TextOf(refusal->Caption));
    return;
  }
  if (const std::optional<TCreateRefusal> refusal = CheckProjectSettings(w.WorkingProject())) {
    app.Dialogs->ShowMessage(&w, TextOf(refusal->Text), TextOf(refusal->Caption));
    return;
  }
  const std::string parent = ProjectParentFolder(w.Eprjdir->text().toStdString());
  try {
    // The engine's main project is passed in here, which is why sboutputClick waits for the
    // running job to end.
    CreateProjectOnDisk(w.WorkingProject(), app.Engine.Project, parent, w.Photos().CheckedLibraries(),
                        w.Photos().OwnPhotos(), app.Engine.RenderCellImgList, now);
  } catch (const std::exception& e) {
    w.ReportError(e);
    return;
  }
  // Reached only when the project was created without an exception. The window is hidden, not
  // destroyed, so its controls keep their state.
  app.RequestRender();
  w.hide();
}

}  // namespace zb
