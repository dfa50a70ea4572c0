// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/scalder/windows/scalder_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <stdexcept>

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "imaging/resample.h"
#include "tools/common/windows/about_box.h"
#include "tools/common/picture_folder.h"
#include "tools/common/windows/tool_dialogs.h"
#include "tools/common/windows/tool_support.h"
#include "tools/common/windows/widget_factory.h"
#include "tools/scalder/scalder_core.h"

namespace zb::scalder {

// Runs the scaling window: loading a file's folder fills the list and sets the output folder, and
// a batch then takes each line through load, fit, preview and JPEG save. Batch and list clicks
// share work_ for the loaded picture and result_ for the scaled one, so each use overwrites the
// last. Everything runs on the window's own thread, and the batch lets events through between
// pictures to keep the display current. An output folder must be chosen before a batch can start.
TForm1::TForm1(ToolDialogs& dialogs, QWidget* parent)
    : QWidget(parent, kToolWindowFlags),
      dialogs_(dialogs),
      result_(kClickBoxWidth, kClickBoxHeight) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("scalder - Quenrow8"));
  setWindowIcon(ToolIcon());
  setFixedSize(335, 657);

  Button1 = MakeButton(this, "Button1", "LoadPics", 7, 4, 75);
  Label1 = MakeLabel(this, "Label1", "File Count", 89, 8, 80);
  Button8 = MakeButton(this, "Button8", "About", 171, 4, 75);
  Button9 = MakeButton(this, "Button9", "Exit", 253, 4, 75);

  Button4 = MakeButton(this, "Button4", "Set Outpath", 7, 33, 75);
  Edit5 = MakeControl<QLineEdit>(this, "Edit5", 89, 33, 239, 25);
  // This is display text only: OutputFolder stays empty until a button sets it, and text typed
  // here is not read back.
  Edit5->setText(QStringLiteral("d:\\outtest"));

  GroupBox1 = MakeControl<QGroupBox>(this, "GroupBox1", 7, 61, 212, 62);
  GroupBox1->setTitle(QStringLiteral("Reset to this size:  (best fit)"));
  MakeLabel(GroupBox1, "LabelWidth", "Width", 10, 20, 44);
  Edit2 = MakeControl<QLineEdit>(GroupBox1, "Edit2", 58, 17, 60, 21);
  Edit2->setText(QStringLiteral("640"));
  MakeLabel(GroupBox1, "LabelWidthUnit", "Pixels", 124, 20, 50);
  MakeLabel(GroupBox1, "LabelHeight", "Height", 10, 41, 44);
  Edit3 = MakeControl<QLineEdit>(GroupBox1, "Edit3", 58, 39, 60, 21);
  Edit3->setText(QStringLiteral("480"));
  MakeLabel(GroupBox1, "LabelHeightUnit", "Pixels", 124, 41, 50);

  Button6 = MakeButton(this, "Button6", "Start zooming", 226, 68, 102);
  lbcurrent = MakeLabel(this, "lbcurrent", "Finshed = 0", 226, 100, 102);

  flist1 = MakeControl<QListWidget>(this, "flist1", 7, 126, 321, 257);
  const TPreviewArea preview = MakePreviewArea(this, 386, 590);
  cellpicov = preview.Preview;
  BlankImage1 = preview.Blank1;
  BlankImage2 = preview.Blank2;

  // The dialog is created once, as a child of this window, and shown again on each request.
  AboutBox = new TAboutBox(QStringLiteral("scalder"),
                           QStringLiteral("This tool is designed to resize large number of images."),
                           this);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
  connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
  connect(flist1, &QListWidget::itemClicked, this, &TForm1::flist1Click);
}

// "LoadPics": appends the pictures of the chosen file's folder and makes
// <folder>/output the output folder.
void TForm1::Button1Click() {
  const QString file = dialogs_.OpenFile(this);
  if (file.isEmpty()) return;
  try {
    // Only the folder of the chosen file matters; the file itself gets no special place in the
    // list.
    const QString folder = QFileInfo(file).absolutePath();
    // Listing comes first, so a folder that cannot be read leaves the output folder as it was.
    AppendFolderPictures(*flist1, folder);
    // The count covers the whole list, including pictures from folders loaded earlier.
    Label1->setText(QStringLiteral("Count ") + QString::number(flist1->count()));
    Edit5->setText(JoinPath(folder, QStringLiteral("output")));
    OutputFolder = Edit5->text();
    std::filesystem::create_directories(ToPath(OutputFolder));
  } catch (const std::exception& e) {
    ReportError(dialogs_, this, e);
  }
}

// "Set Outpath": the chosen folder becomes the output folder; it is not created.
void TForm1::Button4Click() {
  const QString folder = dialogs_.ChooseFolder(this, QString());
  if (folder.isEmpty()) return;
  Edit5->setText(folder);
  OutputFolder = Edit5->text();
}

// "Start zooming".
void TForm1::Button6Click() {
  try {
    // RunBatch has unwound before the catch block runs, so its guard has already enabled the
    // buttons when the error message appears. An error ends the batch; the lines after it are not
    // tried.
    RunBatch();
  } catch (const std::exception& e) {
    ReportError(dialogs_, this, e);
  }
}

void TForm1::RunBatch() {
  // All checks come before the guard and the first label change, so a refused run leaves the
  // window as it was.
  if (!OutputFolderChosen(dialogs_, this, OutputFolder)) return;
  // Both sides are read once, so editing the fields during a run does not affect it. Texts such as
  // "0" or "640.5" give no value and stop the run below.
  const std::optional<int> width = ParseTargetSide(Edit2->text().toStdString());
  const std::optional<int> height = ParseTargetSide(Edit3->text().toStdString());
  if (!width || !height) {
    dialogs_.ShowMessage(this, QStringLiteral("Width and Height must be whole numbers above 0."),
                         QStringLiteral("Caution"));
    return;
  }

  // The event processing below would otherwise let a click start a second batch inside this one,
  // or let "LoadPics" extend the list while it is being walked.
  RunGuard guard{Button1, Button4, Button6, Button8, Button9};
  lbcurrent->setText(QStringLiteral("Finished =0"));  // not the last run's count
  // The loop blocks the event loop, so the reset label needs this call to be painted before the
  // first picture.
  QCoreApplication::processEvents();
  const std::filesystem::path output = ToPath(OutputFolder);
  const int count = flist1->count();
  for (int i = 0; i < count; ++i) {
    // Each line is taken whether or not its box is ticked.
    const std::filesystem::path source = ToPath(flist1->item(i)->text());
    // A file removed since it was listed is passed over without an error, and the progress label
    // is not updated for it.
    if (!PictureFileExists(source)) continue;
    // Content that is neither JPEG nor BMP gives no output.
    if (IsLoadablePicture(source)) {
      // The list was filled by extension but this test reads the content, so a listed .ICO file
      // gets here only if its content is of a loadable type.
      LoadImageFile24(work_, source);
      Pause(10);
      // The target box applies to each picture separately, and the file is made from this result,
      // not from the smaller preview.
      FitIntoRect(work_, result_, MakeRect(0, 0, *width, *height));
      Pause(10);
      ShowPreview(*cellpicov, result_);
      Pause(10);
      // The source extension stays in the name, so a.bmp and a.png from one folder become
      // a.bmp.jpg and a.png.jpg and do not collide.
      SaveJpeg(result_, ScaledFileName(output, source), kJpegQuality);
      Pause(1);
    }
    // This is the position in the list, not the number of files written: after the third line it
    // shows 3 even if the second gave no output.
    lbcurrent->setText(QStringLiteral("Finished =") + QString::number(i + 1));
    QCoreApplication::processEvents();
  }
  // Lines skipped at the end leave the label behind, so it is set to the full count here. With an
  // empty list the run ends at 0 and still reports done.
  lbcurrent->setText(QStringLiteral("Finished =") + QString::number(count));
  dialogs_.ShowMessage(this, QStringLiteral("done"), QStringLiteral("ok"));
}

// "About": shown modeless.
void TForm1::Button8Click() { ShowModeless(*AboutBox); }

// "Exit".
void TForm1::Button9Click() { close(); }

// A click on a line previews the picture and makes it the work picture,
// fitted into 640 x 480 as the result.
void TForm1::flist1Click(QListWidgetItem* item) {
  try {
    const std::filesystem::path source = ToPath(item->text());
    // A line that cannot be shown leaves an empty preview, not the last one.
    if (!PictureFileExists(source) || !IsLoadablePicture(source)) {
      cellpicov->clear();
      return;
    }
    LoadImageFile24(work_, source);
    // The preview is fitted from the full picture into the label's own size, independently of the
    // 640 x 480 result made next.
    ShowPreview(*cellpicov, work_);
    FitIntoRect(work_, result_, MakeRect(0, 0, kClickBoxWidth, kClickBoxHeight));
  } catch (const std::exception& e) {
    // Loading or fitting may fail after an earlier picture was shown, so the preview is emptied
    // before the message opens.
    cellpicov->clear();
    ReportError(dialogs_, this, e);
  }
}

}  // namespace zb::scalder
