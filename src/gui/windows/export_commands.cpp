// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/export_commands.h"

#include <QApplication>
#include <QCursor>
#include <QStringList>
#include <optional>

#include "export/export_target.h"
#include "export/web_mosaic.h"
#include "gui/windows/path_text.h"
#include "gui/windows/zorbel_shared.h"
#include "gui/windows/zorbel_dialogs.h"
#include "imaging/image_files.h"
#include "imaging/pixel_ops.h"

namespace zb {

namespace {

// Saves the drawn mosaic canvas as a single picture or as a web mosaic, on behalf of a window.
// Both commands refuse while a render job runs, put their questions through app.Dialogs, and then
// pass the canvas on to the export code. A std::exception thrown while exporting ends as an error
// message, so it does not reach the event loop. One table of filters supplies both the texts
// offered and the format looked up afterwards, which keeps the two in step.
struct TFilter {
  const char* Text;
  TPictureFormat Format;
};
constexpr TFilter kFilters[] = {
    {"Bitmaps (*.bmp)", TPictureFormat::Bmp},
    {"PNG pictures (*.png)", TPictureFormat::Png},
    {"JPEG pictures (*.jpg *.jpeg)", TPictureFormat::Jpeg},
    {"TIFF pictures (*.tif *.tiff)", TPictureFormat::Tiff},
};

// While the core writes: the wait cursor, and the window repainted between
// steps without taking any input, so nothing changes the canvas meanwhile.
class TWaitProgress final : public TProgress {
 public:
  // Qt stacks override cursors, so each one set needs exactly one restore; leaving that to the
  // destructor covers an export that throws.
  TWaitProgress() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitProgress() override { QApplication::restoreOverrideCursor(); }
  void Yield() override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
};

const QString kStillDrawing =
    QStringLiteral("The mosaic is still being drawn: export it when the render job has ended.");

const QString kNotDrawn = QStringLiteral(
    "The mosaic was not drawn to its end (the render was stopped or failed): open the project again to render "
    "it, then save its picture.");

TExportSettings SettingsOf(const TZorbelShared& app) {
  TExportSettings s;
  // Without a positive resolution in the project, the default of TExportSettings stands.
  if (app.Engine.Project.Ppi > 0) s.Ppi = app.Engine.Project.Ppi;
  return s;
}

}  // namespace

QString PictureFilters() {
  QStringList list;
  for (const TFilter& f : kFilters) list << QString::fromLatin1(f.Text);
  return list.join(QStringLiteral(";;"));
}

// Compares the whole text, so the filter must come back exactly as PictureFilters gave it;
// anything else, an empty text included, means Bmp.
TPictureFormat PictureFilterFormat(const QString& filter) {
  for (const TFilter& f : kFilters)
    if (filter == QLatin1String(f.Text)) return f.Format;
  return TPictureFormat::Bmp;
}

// The row order matters: row k stands for detail k + 1, and ExportWebMosaicCommand turns the
// chosen row back into a detail that way.
QStringList WebDetailChoices() {
  QStringList list{QStringLiteral("1 \u00d7: the mosaic's own pixels")};
  for (int n = 2; n <= kMaxWebDetail; ++n)
    list << QStringLiteral("%1 \u00d7: each photo drawn %1 times its cell's size").arg(n);
  return list;
}

void SaveMosaicPicture(QWidget* parent, TZorbelShared& app) {
  // A canvas that a job is drawing, or that a stopped job left half drawn,
  // is no mosaic to keep; asked before and after the dialog, as a job may
  // start while it is open.
  auto refused = [&] {
    if (app.Engine.Running) {
      app.Dialogs->ShowMessage(parent, kStillDrawing, QStringLiteral("Caution"));
      return true;
    }
    if (!app.Engine.MosaicDrawn && app.Engine.MosaicCanvas.Width() > 0) {
      app.Dialogs->ShowMessage(parent, kNotDrawn, QStringLiteral("Caution"));
      return true;
    }
    return false;
  };
  if (refused()) return;
  QString filter;
  bool trim = false;
  const QString file = app.Dialogs->SaveFileAs(parent, QStringLiteral("Save Picture As"), QString(),
                                               PictureFilters(), filter, &trim);
  // A cancelled dialog is tested first, so it ends without a caution message.
  if (file.isEmpty() || refused()) return;
  try {
    // From here on the target's own File and Format count, not the name and filter from the
    // dialog.
    const TPictureTarget target = ChoosePictureTarget(ToPath(file), PictureFilterFormat(filter));
    const TBitmap32& canvas = app.Engine.MosaicCanvas;
    const TRect area = trim ? CellsArea(app.Engine.Project) : canvas.BoundsRect();
    if (target.Format == TPictureFormat::Bmp) {
      CheckPictureTarget(target.File);
      RemoveDeadExportLeftovers(target.File);
      // The copy is made only for a smaller area that ends within the canvas. With a canvas 1000
      // wide and an area whose Right is 1010, the whole canvas is saved uncropped.
      if (area == canvas.BoundsRect() || area.Right > canvas.Width() || area.Bottom > canvas.Height()) {
        SaveBitmap32(canvas, target.File);
      } else {
        SaveBitmap32(CopyArea(canvas, area), target.File);
      }
      return;
    }
    // Declared inside the try block, so the normal cursor is back before the handler shows its
    // message.
    TWaitProgress wait;
    TExportSettings settings = SettingsOf(app);
    if (trim) settings.Area = area;
    ExportPicture(TMosaicPicture::FromCanvas(canvas), target.File, target.Format, settings, wait);
  } catch (const std::exception& e) {
    app.Dialogs->ShowMessage(parent, QString::fromLocal8Bit(e.what()), QStringLiteral("Error"));
  }
}

void ExportWebMosaicCommand(QWidget* parent, TZorbelShared& app) {
  const QString caption = QStringLiteral("Export Web Mosaic");
  const TBitmap32& canvas = app.Engine.MosaicCanvas;
  if (canvas.Width() <= 0 || canvas.Height() <= 0 || app.Engine.Project.ProjectStage < 2) {
    app.Dialogs->ShowMessage(parent, QStringLiteral("There is no drawn mosaic to export yet."), caption);
    return;
  }
  if (app.Engine.Running) {
    app.Dialogs->ShowMessage(parent, kStillDrawing, QStringLiteral("Caution"));
    return;
  }
  const QString folder = app.Dialogs->ChooseFolder(
      parent, caption, QString::fromLocal8Bit(app.Engine.Project.Projectpath));
  if (folder.isEmpty()) return;
  // Row 0 gives detail 1 and row 2 gives 3; an answer of -1 gives 0, which the next test treats as
  // no choice.
  const int detail =
      1 + app.Dialogs->ChooseItem(parent, caption, QStringLiteral("Detail at full zoom:"), WebDetailChoices(), 0);
  if (detail < 1) return;
  try {
    const TCellTable table = BuildCellTable(app.Engine.Project, app.Engine.RenderCellImgList);
    {
      // The inner block ends the wait cursor before the closing message appears.
      TWaitProgress wait;
      // Stays empty at detail 1, and the export then gets a null pointer; otherwise it must
      // outlive the call that takes its address.
      std::optional<TMosaicPicture> deepest;
      if (detail > 1)
        deepest = TMosaicPicture::Drawn(app.Engine.Project, app.Engine.MainImageBitmap,
                                        app.Engine.RenderCellImgList, detail);
      ExportWebMosaic(TMosaicPicture::FromCanvas(canvas), table, ToPath(folder),
                      WebViewerFolder(app.ProgramDir), SettingsOf(app), wait, deepest ? &*deepest : nullptr);
    }
    app.Dialogs->ShowMessage(
        parent, QStringLiteral("The web mosaic is in %1: open index.html in a web browser.").arg(folder),
        caption);
  } catch (const std::exception& e) {
    app.Dialogs->ShowMessage(parent, QString::fromLocal8Bit(e.what()), QStringLiteral("Error"));
  }
}

}  // namespace zb
