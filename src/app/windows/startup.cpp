// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windows/startup.h"

#include <chrono>

#include "curves/windows/point_editor.h"
#include "render/random.h"
#include "render/windows/render_monitor.h"
#include "setup/windows/beginner_window.h"
#include "setup/windows/intermediate_window.h"
#include "setup/windows/mode_chooser.h"
#include "setup/windows/tile_window.h"
#include "viewer/windows/about_window.h"
#include "viewer/windows/cell_picker.h"
#include "viewer/program_config.h"
#include "viewer/windows/main_window.h"
#include "viewer/windows/overview_window.h"

namespace zb {

void RunStartupRoutine(TZorbelApp& app, const std::filesystem::path& programDir) {
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  RenderRandom().Seed(std::uint32_t(now ^ (now >> 32)));
  app.ProgramDir = programDir;
  app.Engine.Project = TzbProject07();
  app.Engine.MosaicCanvas = TBitmap32();
  app.Engine.MainImageBitmap = TBitmap32();
  LoadCurveDefaults(programDir, app.EnhancePoints, app.AlphaPoints);
  app.Engine.Catalogue = OpenMaskCatalogue(programDir);
}

void CreateWindows(TZorbelApp& app) {
  QWidget* owner = app.MainWindow;
  // One line per window, in this order: render monitor, mode chooser,
  // Beginner, overview, Intermediate, point editor, cell picker, About, Tile.
  app.RenderMonitor = new Tfrendermonitor(app, owner);
  app.SelectNew = new Tfselectnew(app, owner);
  app.Beginner = new Tfbeginner(app, owner);
  app.Overview = new Tfoverview(app, owner);
  app.Overview->OnNavigate = [&app](int x, int y) { app.MainWindow->ShowCanvasPoint(x, y); };
  app.Inter = new Tfinter(app, owner);
  app.PointEditor = new Tfpedit(app, owner);
  app.TileImgPicker = new Tftileimgpicker(app, owner);
  app.About = new Tfabout(owner);
  app.TileMode = new Tftilemode(app, owner);

  // Who hears what. The main view follows the canvas; the overview follows
  // the main view; the picker's changes show in the view and its status bar.
  TForm1* main = app.MainWindow;
  QObject::connect(&app, &TZorbelShared::CanvasSized, main, &TForm1::ResetScrollBars);
  QObject::connect(&app, &TZorbelShared::CanvasChanged, main, &TForm1::CanvasRedrawn);
  // A job builds the cells anew: the texts about the old ones go.
  QObject::connect(&app, &TZorbelShared::JobStarted, main, &TForm1::ClearStatusTexts);
  Tfoverview* overview = app.Overview;
  QObject::connect(&app, &TZorbelShared::ViewShown, overview, [overview](bool canvasChanged) {
    if (overview->isVisible()) overview->UpdateOverview(canvasChanged);
  });
  app.TileImgPicker->OnStatus = [main](const TStatusTexts& t) { main->ShowStatusTexts(t); };
  app.TileImgPicker->OnCanvasChanged = [main] { main->RefreshView(); };
}

TZorbelProgram::TZorbelProgram(const std::filesystem::path& programDir, ZorbelDialogs& dialogs) {
  App.Dialogs = &dialogs;
  RunStartupRoutine(App, programDir);
  main_ = std::make_unique<TForm1>(App);
  App.MainWindow = main_.get();
  CreateWindows(App);
}

TZorbelProgram::~TZorbelProgram() {
  App.OnRenderRequested = nullptr;
  App.AfterJob.clear();
  main_.reset();  // the other windows go with it
  App.MainWindow = nullptr;
  App.RenderMonitor = nullptr;
  App.Overview = nullptr;
  App.TileImgPicker = nullptr;
  App.About = nullptr;
  App.SelectNew = nullptr;
  App.Beginner = nullptr;
  App.Inter = nullptr;
  App.PointEditor = nullptr;
  App.TileMode = nullptr;
}

}  // namespace zb
