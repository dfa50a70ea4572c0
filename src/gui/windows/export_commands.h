// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands that write the mosaic out: "Save Picture As"
// and "Save .bmp" (BMP as before, or PNG, JPEG, TIFF by the chosen filter or
// extension) and "Export Web Mosaic…". The work is the core's export; here
// are only the dialogs, the wait and the messages.
#pragma once

#include <QString>

#include "export/mosaic_export.h"

class QWidget;

namespace zb {

class TZorbelShared;

// The picture dialog's filters: BMP first, as the default.
QString PictureFilters();
// The format of one of those filters; BMP for any other text.
TPictureFormat PictureFilterFormat(const QString& filter);

// Asks for a file and writes the mosaic canvas into it.
void SaveMosaicPicture(QWidget* parent, TZorbelShared& app);

// The choices of the web mosaic's detail: item i draws the deepest level
// i + 1 times the mosaic's size.
QStringList WebDetailChoices();

// Asks for a folder and the detail at full zoom, and writes the web mosaic
// of the canvas and the project's cells into it (its deepest level drawn
// anew from the cells when the detail is above 1).
void ExportWebMosaicCommand(QWidget* parent, TZorbelShared& app);

}  // namespace zb
