// SPDX-License-Identifier: GPL-3.0-or-later
// The application object of zorbel: the program-wide objects every window
// is handed (TZorbelShared) together with the windows themselves, which it
// alone knows. It answers the windows' requests (show the mode chooser, a
// mode window, the overview, the point editor, the cell picker, About) from
// the windows it holds; start-up (app/startup) makes the windows and
// connects the events they announce to the windows that listen.
#pragma once

#include "gui/windows/zorbel_shared.h"

namespace zb {

class TForm1;
class Tfrendermonitor;
class Tfselectnew;
class Tfbeginner;
class Tfoverview;
class Tfinter;
class Tfpedit;
class Tftileimgpicker;
class Tfabout;
class Tftilemode;

class TZorbelApp final : public TZorbelShared {
 public:
  // The windows, created at start-up in this order after the main window and
  // kept until exit. Null only while the program starts (and in tests that
  // make some windows alone).
  TForm1* MainWindow = nullptr;
  Tfrendermonitor* RenderMonitor = nullptr;
  Tfselectnew* SelectNew = nullptr;
  Tfbeginner* Beginner = nullptr;
  Tfoverview* Overview = nullptr;
  Tfinter* Inter = nullptr;
  Tfpedit* PointEditor = nullptr;
  Tftileimgpicker* TileImgPicker = nullptr;
  Tfabout* About = nullptr;
  Tftilemode* TileMode = nullptr;

  void ShowModeChooser() override;
  void ShowModeWindow(TMosaicMode mode) override;
  void OpenPointEditor(TCurveKind kind, TzbProject07* target) override;
  void ShowOverview(bool activate = true) override;
  void OpenCellPicker(int x, int y, const std::function<void(QWidget&)>& place = {}) override;
  void ShowAbout() override;
  TRect VisibleMosaicRect() const override;
};

}  // namespace zb
