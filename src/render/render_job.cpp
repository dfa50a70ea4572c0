#include "render_job.h"

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "foundation/file_io.h"
#include "imaging/image_files.h"
#include "imaging/pixel_ops.h"
#include "imaging/resample.h"
#include "model/project_files.h"
#include "render/compositing.h"
#include "render/matcher.h"
#include "render/procedures.h"
#include "render/reports.h"

namespace fs = std::filesystem;

namespace zb {

void TRenderEvents::Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {

// A cell that names a photo outside the list (a damaged layout file), or a
// photo that can no longer be read, is treated as empty.
void DropUnknownPhotos(TzbProject07& project, std::size_t photoCount, const TLibInfo& info) {
  for (TZBLayer& l : project.Layers)
    for (TLayerCell& c : l.Cells)
      if (c.PhotoIndex >= 0 && (std::size_t(c.PhotoIndex) >= photoCount || !info.Usable(c.PhotoIndex))) {
        c.PhotoIndex = -1;
        c.Placed = 0;
      }
}

void LoadSavedLayout(TRenderEngine& engine, TRenderEvents& events) {
  LoadLayers(engine.Project, engine.Catalogue, engine.MainImageBitmap, events);
  DropUnknownPhotos(engine.Project, std::min<std::size_t>(engine.RenderCellImgList.size(),
                                                          std::size_t(std::max(engine.LibInfo.PhotoCount, 0))),
                    engine.LibInfo);
  PrepareMaskShapes(engine);
}

// Use counts of a layout that was matched in an earlier run: the cells that
// show each photo.
void RecountUses(TRenderEngine& engine) {
  TLibInfo& info = engine.LibInfo;
  for (int i = 0; i < info.PhotoCount; ++i) info.UseCount(i) = 0;
  for (const TZBLayer& l : engine.Project.Layers)
    if (l.Enabled)
      for (const TLayerCell& c : l.Cells)
        if (c.Placed && c.PhotoIndex >= 0 && c.PhotoIndex < info.PhotoCount) ++info.UseCount(c.PhotoIndex);
}

void DrawAndSave(TRenderEngine& engine, TRenderEvents& events) {
  TzbProject07& p = engine.Project;
  TCompositor compositor(p, engine.MainImageBitmap, engine.RenderCellImgList);
  compositor.ReducedDecode = engine.ReducedDecode;
  compositor.Kept = &engine.KeptPictures;
  struct Release {  // the kept pictures live until the drawing ends, also on error
    TKeptPictures& kept;
    ~Release() { kept.Clear(); }
  } release{engine.KeptPictures};
  DrawMosaicPages(p, compositor, engine.MosaicCanvas, events);
  events.RefreshView(engine.MosaicCanvas);
  p.ProjectStage = 2;
  SaveProjectFiles(p);
}

// Pages, layout, index, statistics and reports: the end of a job that drew.
void FinishDrawnJob(TRenderEngine& engine, TRenderEvents& events) {
  TzbProject07& p = engine.Project;
  DrawAndSave(engine, events);
  SaveLayers(p);
  SaveIndex(engine.LibInfo, p.Projectpath);

  std::int64_t cells = 0;
  for (const TZBLayer& l : p.Layers)
    if (l.Enabled) cells += l.CellCount;
  int used = 0;
  for (int i = 0; i < engine.LibInfo.PhotoCount; ++i) used += engine.LibInfo.UseCount(i) > 0 ? 1 : 0;
  events.Log("     Pattern cells count: " + std::to_string(cells));
  events.Log("     Pictures count: " + std::to_string(engine.LibInfo.PhotoCount));
  events.Log("usedpic " + std::to_string(used));
  if (const int skipped = engine.LibInfo.SkippedCount(); skipped > 0)
    events.Log("Skipped photos: " + std::to_string(skipped));

  WriteRenderReports(p, engine.LibInfo, engine.RenderCellImgList, p.Projectpath);
  events.Log("Project Rendered");
  events.Log("All Job Done");
  events.ShowHideButton(true);
  events.Pause(1000);
  events.JobFinished("Mosaic Created");
  events.OpenProjectFolder(p.Projectpath);
}

// The colour index of the photo list. An empty list leaves the index as it
// was, which after an earlier project of the same run would be that
// project's photos: start from an empty index then.
// The index pass also keeps the photos' pictures for the drawing when the
// drawing's decode rule is known: `framed` tells whether some enabled layer
// has a mask picture, unknown (empty) before the layout is loaded, which
// matters only for a border that limits the reduction.
void BuildPhotoIndex(TRenderEngine& engine, TRenderEvents& events, std::optional<bool> framed) {
  if (engine.RenderCellImgList.empty()) engine.LibInfo = TLibInfo{};
  TKeptPictures& kept = engine.KeptPictures;
  kept.Clear();
  kept.MinSide = 0;
  if (engine.ReducedDecode && engine.PictureBudget > 0) {
    const TCellDecodeRule rule = CellDecodeRule(engine.Project, framed.value_or(true));
    if (framed || rule.MaxScale == CellDecodeRule(engine.Project, false).MaxScale) {
      kept.MinSide = rule.MinSide;
      kept.MaxScale = rule.MaxScale;
      kept.BudgetBytes = engine.PictureBudget;
      kept.DecodeAgain = engine.KeepByDecodingAgain;
    }
  }
  TIndexOptions options = engine.IndexOptions;
  options.Keep = &kept;
  BuildIndex(engine.LibInfo, engine.RenderCellImgList, events, options);
}

bool PatternIsFramed(const TZBPattern& pattern) {
  for (const TLayerPattern& l : pattern.LayerPatterns)
    if (l.Enabled && l.HasMaskImage) return true;
  return false;
}

// The main image enlarged for the cells; a capped enlargement is logged.
void EnsureResolution(TRenderEngine& engine, TRenderEvents& events) {
  const TMainImageEnlargement r = engine.Project.EnsureMainImageResolution(engine.MainImageBitmap);
  if (const std::string line = r.LogLine(); !line.empty()) events.Log(line);
}

// Settings no project can have, and a project folder that cannot take the
// files the job will write, are found before any work is done.
void CheckBeforeWork(const TRenderEngine& engine) {
  const TzbProject07& p = engine.Project;
  const fs::path zb8 = fs::path(p.Projectpath) / "project.ZB8";
  if (const std::string problem = p.SettingsProblem(); !problem.empty())
    throw std::runtime_error("Cannot render " + zb8.string() + ": " + problem);
  std::error_code ec;
  const bool writes = p.ProjectStage == 0 || p.ProjectStage == 1 ||
                      (p.ProjectStage == 2 &&
                       !fs::is_regular_file(fs::path(p.Projectpath) / "output.bmp", ec));
  if (writes && !FolderIsWritable(p.Projectpath))
    throw std::runtime_error("Cannot write into the project folder " + p.Projectpath);
}

void RunStages(TRenderEngine& engine, TRenderEvents& events) {
  TzbProject07& p = engine.Project;
  events.Log("Processing Project: " + p.Projectname);
  CheckBeforeWork(engine);
  InitRender(engine, events);
  events.Progress(0);
  events.Log("Step3 -- Rendering Mosaic ");
  switch (p.ProjectStage) {
    case 0:
      p.Pattern = engine.Catalogue.LoadPattern(p.MaskIndex, p.PatternIndex);
      BuildPhotoIndex(engine, events, PatternIsFramed(p.Pattern));
      p.BuildCurves();
      PrepareMaskShapes(engine);
      EnsureResolution(engine, events);
      BuildAndRenderLayout(engine, events);
      FinishDrawnJob(engine, events);
      break;
    case 1:
      EnsureResolution(engine, events);
      BuildPhotoIndex(engine, events, std::nullopt);
      p.BuildCurves();
      LoadSavedLayout(engine, events);
      RecountUses(engine);
      FinishDrawnJob(engine, events);
      break;
    case 2: {
      EnsureResolution(engine, events);
      LoadIndex(engine.LibInfo, p.Projectpath);
      p.BuildCurves();
      LoadSavedLayout(engine, events);
      const fs::path output = fs::path(p.Projectpath) / "output.bmp";
      std::error_code ec;
      if (fs::is_regular_file(output, ec)) {
        LoadPicture32(engine.MosaicCanvas, output);
        events.RefreshView(engine.MosaicCanvas);
      } else {
        LoadSavedLayout(engine, events);
        DrawAndSave(engine, events);
      }
      events.Log("Project Loaded");
      events.Log("All Job Done");
      events.ShowHideButton(true);
      events.Pause(1000);
      events.JobFinished("Mosaic Loaded");
      break;
    }
    default:
      break;
  }
  events.ShowOverview();
}

// Thrown out of the job's steps when a stop was asked for.
struct TJobStopped {};

// The job's events with the stop request looked at after every progress
// report and pause between items.
class TStoppableEvents : public TRenderEvents {
 public:
  TStoppableEvents(TRenderEngine& engine, TRenderEvents& events) : engine_(engine), events_(events) {}
  void Progress(int percent) override {
    events_.Progress(percent);
    CheckStop();
  }
  void Yield() override {
    events_.Yield();
    CheckStop();
  }
  void Log(const std::string& line) override { events_.Log(line); }
  void ShowJobLabel(bool visible) override { events_.ShowJobLabel(visible); }
  bool JobLabelVisible() const override { return events_.JobLabelVisible(); }
  void SetJobLabel(const std::string& text) override { events_.SetJobLabel(text); }
  void JobStarted() override { events_.JobStarted(); }
  void ShowHideButton(bool visible) override { events_.ShowHideButton(visible); }
  void CanvasSized(int width, int height) override { events_.CanvasSized(width, height); }
  void RefreshView(const TBitmap32& canvas) override { events_.RefreshView(canvas); }
  void JobFinished(const std::string& message) override { events_.JobFinished(message); }
  void OpenProjectFolder(const fs::path& folder) override { events_.OpenProjectFolder(folder); }
  void ShowOverview() override { events_.ShowOverview(); }
  void Pause(int milliseconds) override { events_.Pause(milliseconds); }

 private:
  void CheckStop() const {
    if (engine_.StopRequested) throw TJobStopped{};
  }
  TRenderEngine& engine_;
  TRenderEvents& events_;
};

}  // namespace

void PrepareMaskShapes(TRenderEngine& engine) {
  const TZBPattern& pattern = engine.Project.Pattern;
  for (std::size_t k = 0; k < engine.MaskShapes.size(); ++k) {
    const TLayerPattern& l = pattern.LayerPatterns[k];
    std::error_code ec;
    if (!l.Enabled || !l.HasMaskImage || !fs::is_regular_file(l.MaskImageFile, ec))
      engine.MaskShapes[k] = LuminanceProfile{};
  }
  LoadMaskShapes(pattern, engine.MaskShapes);
}

void InitRender(TRenderEngine& engine, TRenderEvents& events) {
  TzbProject07& p = engine.Project;
  events.Progress(0);
  LoadImageFile32(engine.MainImageBitmap, p.MainimageFilename);
  if (p.MonochromeMain) MakeGrey(engine.MainImageBitmap, engine.MainImageBitmap);
  if (p.CropMainImage)
    CropToAspect(engine.MainImageBitmap, engine.MainImageBitmap, p.MosaicWidth, p.MosaicHeight);
  events.Progress(0);
  events.Log("Init render.............Done");
  events.Log("Init MainImage.............Done");
  engine.MosaicCanvas.SetSize(p.MosaicWidth, p.MosaicHeight, Color32(0, 0, 0));
  events.CanvasSized(p.MosaicWidth, p.MosaicHeight);
  events.Log("Step1 -- Init Canvas.............Done");
  PaintMainImage(engine.MainImageBitmap, engine.MosaicCanvas);
  events.RefreshView(engine.MosaicCanvas);
  events.Log("Step2 -- Background............Done");
}

void BuildAndRenderLayout(TRenderEngine& engine, TRenderEvents& events) {
  TzbProject07& p = engine.Project;
  events.Log("apply pattern");
  p.BuildLayers(engine.MainImageBitmap, events);
  events.Log("apply pattern..............DONE");
  events.Log("============rendering pattern============");
  TMatcher matcher(p, engine.LibInfo, engine.MaskShapes, *engine.Random);
  RenderLayers(matcher, p, engine.LibInfo, engine.MainImageBitmap, events);
  events.Log("============Pattern Rendered============");
  events.Log("============saving pattern============");
  p.ProjectStage = 1;
  SaveProjectFiles(p);
  SaveLayers(p);
  events.Log("============Project Saved============");
}

bool RunRenderJob(TRenderEngine& engine, TRenderEvents& events) {
  if (engine.Running) return false;
  engine.Running = true;
  engine.StopRequested = false;
  ++engine.LayoutGeneration;
  struct Done {  // also frees the kept pictures of a job that stopped before drawing
    TRenderEngine& engine;
    ~Done() {
      engine.KeptPictures.Clear();
      engine.Running = false;
    }
  } done{engine};

  events.JobStarted();
  events.ShowHideButton(false);
  events.Progress(0);
  try {
    TStoppableEvents stoppable(engine, events);
    RunStages(engine, stoppable);
    return true;
  } catch (const TJobStopped&) {
    events.Log("Render stopped");
    events.ShowHideButton(true);
  } catch (const std::exception& e) {
    events.Log(std::string("Error: ") + e.what());
  } catch (...) {
    events.Log("Error: unknown failure");
  }
  return false;
}

}  // namespace zb
