// The program-wide objects of zorbel, made once at start-up and handed to
// every window: the render engine (main project, colour index, main image,
// mosaic canvas, catalogue of masks), the program-wide curve point sets, the
// render request flag, the dialogs, and the windows themselves.
#pragma once

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "model/project.h"
#include "render/render_job.h"
#include "viewer/core/cell_tools.h"
#include "viewer/core/view_pyramid.h"

namespace zb {

class ZorbelDialogs;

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

struct TZorbelApp {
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

  // The windows, created at start-up in this order after the main window and
  // kept until exit. Null only while the program starts.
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
};

}  // namespace zb
