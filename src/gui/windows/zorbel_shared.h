// SPDX-License-Identifier: GPL-3.0-or-later
// What every window of zorbel is handed: the program-wide objects (the
// render engine with the main project, colour index, main image, mosaic
// canvas and catalogue of masks; the cell tools; the program-wide curve point
// sets; the render request; the dialogs) and the events windows announce to
// each other. A window never reaches into another subsystem's window: it
// asks the application (the requests below, answered by TZorbelApp in
// src/app, which owns the windows) or announces what happened (the signals,
// which the application connects to the windows that care).
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "curves/point_editing.h"
#include "imaging/bitmap32.h"
#include "model/project.h"
#include "render/render_job.h"
#include "setup/mode_settings.h"
#include "viewer/cell_tools.h"
#include "viewer/view_pyramid.h"

class QWidget;

namespace zb {

class ZorbelDialogs;

class TZorbelShared : public QObject {
  Q_OBJECT

 public:
  TZorbelShared() = default;
  ~TZorbelShared() override = default;

  std::filesystem::path ProgramDir;  // the folder of the program file
  ZorbelDialogs* Dialogs = nullptr;  // never null once the program runs

  TRenderEngine Engine;              // Engine.Project is the main project object
  // The cell tools of the view with the cell edits not saved yet.
  TCellTools CellTools{Engine};
  // The reduced copies of Engine.MosaicCanvas that the zoomed view and the
  // overview draw from.
  TViewPyramid ViewPyramid;

  // The point editor's program-wide point sets, filled from default.ehc and
  // default.amc at start.
  TCurvePoints EnhancePoints{};
  TCurvePoints AlphaPoints{};

  // Set by a render request; the monitor's timer starts the job and clears it.
  bool RenderRequested = false;
  // Called after RenderRequested is set (the monitor enables its timer).
  std::function<void()> OnRenderRequested;
  void RequestRender() {
    RenderRequested = true;
    if (OnRenderRequested) OnRenderRequested();
  }

  // Work that must not run inside a render job, such as replacing the main
  // project: run at once when no job runs, otherwise kept and run in order
  // when the job has ended (the render monitor calls RunAfterJob).
  std::vector<std::function<void()>> AfterJob;
  void WhenIdle(std::function<void()> work) {
    if (Engine.Running)
      AfterJob.push_back(std::move(work));
    else
      work();
  }
  void RunAfterJob() {
    std::vector<std::function<void()>> work = std::move(AfterJob);
    AfterJob.clear();
    for (auto& w : work) w();
  }

  // Raised each time a photo library is made or replaced while the program
  // runs ("Make Photo Library"); a window that lists libraries compares it
  // with the value it listed at and lists them again when it changed.
  int LibraryListVersion = 0;

  // Requests to the application, which knows the windows. Each does nothing
  // where no window answers it (a test that builds some windows alone).
  virtual void ShowModeChooser() {}
  // Prepares and shows the mode window of `mode`, as the chooser opens it.
  virtual void ShowModeWindow(TMosaicMode) {}
  // Opens the point editor on the program-wide set of `kind`; "Apply" writes
  // it into `target` (the Intermediate window's project).
  virtual void OpenPointEditor(TCurveKind, TzbProject07*) {}
  // Shows the overview window and draws it anew; brought to the front and
  // given the keyboard only when `activate` (the user's command, not a job).
  virtual void ShowOverview(bool activate = true) { (void)activate; }
  // "Pick Cell" at a point of the mosaic; once the picker is open, `place`
  // (when given) moves it, such as beside the cell on the screen.
  virtual void OpenCellPicker(int, int, const std::function<void(QWidget&)>& = {}) {}
  virtual void ShowAbout() {}
  // The part of the mosaic the main view shows (empty without a main window).
  virtual TRect VisibleMosaicRect() const { return TRect{}; }

 signals:
  // The render job and its monitor.
  void JobStarted();
  void JobEnded(bool succeeded);
  void LogLine(const QString& line);
  // The canvas got a new size (the view's scroll bars start over).
  void CanvasSized(int width, int height);
  // The canvas's pixels changed (a render drew cells, a cell was changed).
  void CanvasChanged();
  // The main view showed the canvas again (scrolled, or the canvas changed).
  void ViewShown(bool canvasChanged);
};

}  // namespace zb
