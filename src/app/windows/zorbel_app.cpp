// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windows/zorbel_app.h"

#include "curves/windows/point_editor.h"
#include "gui/windows/gui_support.h"
#include "setup/windows/beginner_window.h"
#include "setup/windows/intermediate_window.h"
#include "setup/windows/mode_chooser.h"
#include "setup/windows/tile_window.h"
#include "viewer/windows/about_window.h"
#include "viewer/windows/cell_picker.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/overview_window.h"

namespace zb {

// Passes each request on to the window that serves it and drops it while that window's pointer is
// null, so callers need no check of their own; the rectangle query then answers with a default
// TRect. Plain windows are shown and raised from here, while the mode windows, the point editor
// and the cell picker run their own opening methods.
void TZorbelApp::ShowModeChooser() {
  if (SelectNew) ShowAndRaise(*SelectNew);
}

void TZorbelApp::ShowModeWindow(TMosaicMode mode) {
  switch (mode) {
    case TMosaicMode::Beginner:
      if (Beginner) Beginner->ShowFromChooser();
      break;
    case TMosaicMode::Intermediate:
      if (Inter) Inter->ShowFromChooser();
      break;
    case TMosaicMode::Tile:
      if (TileMode) TileMode->ShowFromChooser();
      break;
  }
}

void TZorbelApp::OpenPointEditor(TCurveKind kind, TzbProject07* target) {
  if (PointEditor) PointEditor->OpenPointEditor(kind, target);
}

void TZorbelApp::ShowOverview(bool activate) {
  if (!Overview) return;
  if (activate) {
    ShowAndRaise(*Overview);
  } else {
    // The attribute lets show() leave the active window as it is. It is cleared again at once, so
    // that a later showing can activate the overview as usual.
    Overview->setAttribute(Qt::WA_ShowWithoutActivating);
    Overview->show();
    Overview->setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
  Overview->UpdateOverview();
}

void TZorbelApp::OpenCellPicker(int x, int y, const std::function<void(QWidget&)>& place) {
  // `place` runs only once the picker says it opened; an empty function is skipped, as calling one
  // would throw.
  if (TileImgPicker && TileImgPicker->OpenCellPicker(x, y) && place) place(*TileImgPicker);
}

void TZorbelApp::ShowAbout() {
  if (About) ShowAndRaise(*About);
}

TRect TZorbelApp::VisibleMosaicRect() const { return MainWindow ? MainWindow->View.VisibleRect : TRect{}; }

}  // namespace zb
