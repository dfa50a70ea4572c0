// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces the windows of both batch tools share: path conversions, the
// preview, error reports, pauses and the run guard that disables buttons.
#pragma once

#include <QString>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "imaging/bitmap24.h"

class QLabel;
class QListWidget;
class QWidget;

#include "gui/windows/path_text.h"

namespace zb {

class ToolDialogs;


// `folder` joined with `name` by the platform separator.
QString JoinPath(const QString& folder, const QString& name);

// Appends the pictures of `folder` (ScanPictureFolder) to the list, one
// full path per line, each with an unticked check box.
void AppendFolderPictures(QListWidget& list, const QString& folder);

// Shows `picture` fitted (aspect kept) into the area of `view`, at its
// top-left corner. An empty picture leaves the view as it was.
void ShowPreview(QLabel& view, const TBitmap24& picture);

// Waits `ms` milliseconds without processing events.
void Pause(int ms);

// False, after telling the user, while no output folder has been chosen:
// a run then must not start.
bool OutputFolderChosen(ToolDialogs& dialogs, QWidget* parent, const QString& folder);

// Shows a window modeless and brings it to the front.
void ShowModeless(QWidget& window);

// Shows the text of an exception that ended a handler, as an "Error" message.
void ReportError(ToolDialogs& dialogs, QWidget* parent, const std::exception& error);

// Disables the given widgets while it lives and enables them again after,
// also when the run ends with an exception.
class RunGuard {
 public:
  explicit RunGuard(std::initializer_list<QWidget*> widgets);
  ~RunGuard();
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

 private:
  std::vector<QWidget*> widgets_;
};

}  // namespace zb
