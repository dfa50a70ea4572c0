// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sortling/windows/sortling_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "imaging/image_files.h"
#include "tools/common/windows/about_box.h"
#include "tools/common/picture_folder.h"
#include "tools/common/windows/tool_dialogs.h"
#include "tools/common/windows/tool_support.h"
#include "tools/common/windows/widget_factory.h"
#include "tools/sortling/sortling_core.h"

namespace zb::sortling {

// Builds the window and runs its buttons: pictures are gathered as paths in flist1, and RunSort
// walks that list and copies each existing file into a class folder below OutputFolder. The class
// comes from the decoded picture in work_, which a click on a list line also fills for its
// preview. Sorting needs an output folder first, set by loading pictures or by choosing one. The
// button slots that load and sort, and the list click, catch exceptions and report them, so that
// none passes through Qt's event loop.
TForm1::TForm1(ToolDialogs& dialogs, QWidget* parent)
    : QWidget(parent, kToolWindowFlags),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("sortling - Quenrow"));
  setWindowIcon(ToolIcon());
  setFixedSize(335, 701);

  Button1 = MakeButton(this, "Button1", "LoadPics", 7, 6, 75);
  Button12 = MakeButton(this, "Button12", "Clear All", 89, 6, 75);
  Button10 = MakeButton(this, "Button10", "About", 171, 6, 75);
  Button11 = MakeButton(this, "Button11", "Exit", 253, 6, 75);

  Button4 = MakeButton(this, "Button4", "Set Outpath", 7, 35, 75);
  Edit5 = MakeControl<QLineEdit>(this, "Edit5", 89, 35, 239, 25);
  // This sets the shown text and leaves OutputFolder empty, and the sort reads OutputFolder.
  Edit5->setText(QStringLiteral("d:\\outtest"));

  Button6 = MakeButton(this, "Button6", "Start!", 7, 64, 75);
  lbcurrent = MakeLabel(this, "lbcurrent", "Finished Count = 0", 89, 68, 239);
  cbnewname = MakeControl<QCheckBox>(this, "cbnewname", 7, 93, 321, 21);
  cbnewname->setText(QStringLiteral("Rename orginal filename to a Digital ID"));
  cbnewname->setChecked(false);

  Label1 = MakeLabel(this, "Label1", "File Count", 7, 117, 321);
  Label7 = MakeLabel(this, "Label7", "File Path :", 7, 136, 321);

  flist1 = MakeControl<QListWidget>(this, "flist1", 7, 157, 321, 273);
  const TPreviewArea preview = MakePreviewArea(this, 434, 636);
  cellpicov = preview.Preview;
  BlankImage1 = preview.Blank1;
  BlankImage2 = preview.Blank2;

  AboutBox = new TAboutBox(
      QStringLiteral("sortling"),
      QStringLiteral("This tool is designed to isolation  pictures with different aspect ratios."),
      this);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
  connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
  connect(flist1, &QListWidget::itemClicked, this, &TForm1::flist1Click);
}

// "LoadPics": appends the pictures of the chosen file's folder and proposes
// <folder>/output as the output folder (created by the sort, not here).
void TForm1::Button1Click() {
  const QString file = dialogs_.OpenFile(this);
  if (file.isEmpty()) return;
  try {
    const QString folder = QFileInfo(file).absolutePath();
    // A second folder adds its lines below those of the first, while the proposed output folder
    // follows the folder chosen last.
    AppendFolderPictures(*flist1, folder);
    Label1->setText(QStringLiteral("File Count =") + QString::number(flist1->count()));
    Edit5->setText(JoinPath(folder, QStringLiteral("output")));
    // Read back from the edit field, so the folder used and the folder shown are the same text.
    OutputFolder = Edit5->text();
  } catch (const std::exception& e) {
    ReportError(dialogs_, this, e);
  }
}

// "Clear All".
void TForm1::Button12Click() {
  // Empties the list and leaves OutputFolder, the preview and the progress text as they are.
  flist1->clear();
  Label1->setText(QStringLiteral("File Count =") + QString::number(flist1->count()));
}

// "Set Outpath": the chooser opens at the present output folder.
void TForm1::Button4Click() {
  const QString folder = dialogs_.ChooseFolder(this, OutputFolder);
  // An empty answer means no folder was chosen, and the present one stays.
  if (folder.isEmpty()) return;
  Edit5->setText(folder);
  OutputFolder = Edit5->text();
}

// "Start!".
void TForm1::Button6Click() {
  // An exception from one picture ends the whole run. Copies made before it stay in place and the
  // closing message is not shown.
  try {
    RunSort();
  } catch (const std::exception& e) {
    ReportError(dialogs_, this, e);
  }
}

void TForm1::RunSort() {
  if (!OutputFolderChosen(dialogs_, this, OutputFolder)) return;

  // The loop below processes events, so clicks can arrive in the middle of a run; the guard covers
  // the six buttons until the function is left, by return or by exception.
  RunGuard guard{Button1, Button12, Button4, Button6, Button10, Button11};
  const std::filesystem::path output = ToPath(OutputFolder);
  MakeClassFolders(output);
  const bool digitalId = cbnewname->isChecked();
  // Read once, so the list must not get shorter during the run: item(i) would then be null for the
  // last lines.
  const int count = flist1->count();
  for (int i = 0; i < count; ++i) {
    const std::filesystem::path source = ToPath(flist1->item(i)->text());
    // A skipped file still uses up its line number. With the second of three files missing,
    // TargetName gets 0 and 2 for the other two.
    if (!PictureFileExists(source)) continue;
    const std::filesystem::path name = TargetName(source, i, digitalId);
    WriteDebugName(output, name);
    // Content that is neither JPEG nor BMP is still copied, as "other".
    std::string_view folder = kOtherClass;
    if (IsLoadablePicture(source)) {
      LoadImageFile24(work_, source);
      Pause(10);
      folder = AspectClassOf(work_);
      ShowPreview(*cellpicov, work_);
      Pause(10);
    }
    // The copy is made from the source file and not from work_, so decoding to 24 bits does not
    // touch what is written.
    CopyIfAbsent(source, output / folder / name);
    lbcurrent->setText(QStringLiteral("Finished Count = :") + QString::number(i + 1));
    Pause(1);
    // The loop holds the window's own thread; without this the progress text and preview might not
    // be repainted until the end.
    QCoreApplication::processEvents();
  }
  // Skipped files bypass the update in the loop. If the last of 5 files is missing, the label
  // stands at 4 until this line sets 5.
  lbcurrent->setText(QStringLiteral("Finished Count = :") + QString::number(count));
  dialogs_.ShowMessage(this, QStringLiteral("done"), QStringLiteral("ok"));
}

// "About": shown modeless.
void TForm1::Button10Click() { ShowModeless(*AboutBox); }

// "Exit".
void TForm1::Button11Click() { close(); }

// A click on a line shows where the picture would go, previews it and makes
// it the work picture.
void TForm1::flist1Click(QListWidgetItem* item) {
  try {
    const std::filesystem::path source = ToPath(item->text());
    if (!PictureFileExists(source)) return;
    Label7->setText(JoinPath(Edit5->text(), FromPath(source.filename())));
    // For content that cannot be loaded the path line changes, but the earlier preview and work
    // picture stay.
    if (!IsLoadablePicture(source)) return;
    LoadImageFile24(work_, source);
    ShowPreview(*cellpicov, work_);
  } catch (const std::exception& e) {
    ReportError(dialogs_, this, e);
  }
}

}  // namespace zb::sortling
