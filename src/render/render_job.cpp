// SPDX-License-Identifier: GPL-3.0-or-later
#include "render_job.h"

#include <chrono>
#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "foundation/file_io.h"
#include "imaging/image_files.h"
#include "imaging/pixel_ops.h"
#include "imaging/resample.h"
#include "model/project_files.h"
#include "model/project_lock.h"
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
// photo that can no longer be read, is treated as empty. Returns the photos
// of the list that were dropped so.
std::vector<int> DropUnknownPhotos(TzbProject07& project, std::size_t photoCount, const TLibInfo& info) {
  std::set<int> dropped;
  for (TZBLayer& l : project.Layers)
    for (TLayerCell& c : l.Cells)
      if (c.PhotoIndex >= 0 && (std::size_t(c.PhotoIndex) >= photoCount || !info.Usable(c.PhotoIndex))) {
        if (std::size_t(c.PhotoIndex) < photoCount) dropped.insert(c.PhotoIndex);
        c.PhotoIndex = -1;
        c.Placed = 0;
      }
  return {dropped.begin(), dropped.end()};
}

// The saved layout; a stage that needs it and finds no project.LYS was
// taken back to stage 0 before (ResumableStage), so a missing file here is
// a failure, never an empty mosaic.
std::vector<int> LoadSavedLayout(TRenderEngine& engine, TRenderEvents& events) {
  if (!LoadLayers(engine.Project, engine.Catalogue, engine.MainImageBitmap, events))
    throw std::runtime_error("Cannot open file " +
                             (fs::path(engine.Project.Projectpath) / "project.LYS").string());
  std::vector<int> dropped =
      DropUnknownPhotos(engine.Project, std::min<std::size_t>(engine.RenderCellImgList.size(),
                                                              std::size_t(std::max(engine.LibInfo.PhotoCount, 0))),
                        engine.LibInfo);
  PrepareMaskShapes(engine);
  return dropped;
}

constexpr const char* kReportFiles[] = {"PositionTable.txt", "FileUsageCounter.txt", "FinalDiff.txt",
                                        "stat.bmp", "TilePlan.txt"};

bool IsFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

// The stage whose files are all there. A project is committed stage by
// stage, the stage in project.ZB8 written last; a project saved by an
// earlier version, or one whose files were lost since, may still name a
// stage without its files: it is taken up at the last stage it has whole.
// `missing` receives the first file found missing.
int ResumableStage(const TzbProject07& p, std::string& missing) {
  const fs::path dir = p.Projectpath;
  int stage = p.ProjectStage;
  // Something under the name that is no file is left for the loaders to
  // refuse.
  if (stage == 2)
    for (const char* name : {"LibInfo.cls", "LibInfo_R.cls"})
      if (!PathExists(dir / name)) {
        missing = name;
        stage = 1;
        break;
      }
  if (stage >= 1 && !PathExists(dir / "project.LYS")) {
    missing = "project.LYS";
    stage = 0;
  }
  return stage;
}

std::vector<std::string> MissingReports(const TzbProject07& p) {
  std::vector<std::string> missing;
  for (const char* name : kReportFiles)
    if (!IsFile(fs::path(p.Projectpath) / name)) missing.push_back(name);
  return missing;
}

std::string Joined(const std::vector<std::string>& names, std::size_t most) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < most; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > most) text += " and " + std::to_string(names.size() - most) + " more";
  return text;
}

// Cells of the enabled layers that show a photo, and the others.
struct TCellPhotoCount {
  std::int64_t withPhoto = 0, without = 0;
};

TCellPhotoCount CountCellPhotos(const TzbProject07& p, const std::set<int>& notDrawn) {
  TCellPhotoCount n;
  for (const TZBLayer& l : p.Layers)
    if (l.Enabled)
      for (const TLayerCell& c : l.Cells) {
        if (c.Placed && c.PhotoIndex >= 0 && !notDrawn.count(c.PhotoIndex))
          ++n.withPhoto;
        else
          ++n.without;
      }
  return n;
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

// Draws and writes the pages. Cells whose photo was lost (`lost`: dropped
// from the saved layout; or gone when it was to be drawn) are counted and
// named in the log; a mosaic that got no photo at all is an error, and the
// stage then stays as it was. With `saved` (a drawn project opened again)
// the saved pages stay where the drawing is the same or lost cells.
void DrawPages(TRenderEngine& engine, TRenderEvents& events, const std::vector<int>& lost,
               TSavedPages* saved = nullptr) {
  TzbProject07& p = engine.Project;
  if (saved) saved->CellsLost = !lost.empty();
  if (const TCellPhotoCount n = CountCellPhotos(p, {}); n.withPhoto == 0 && !(saved && saved->CellsLost))
    throw std::runtime_error(
        n.without == 0 ? std::string("No photo to draw: the layout has no cells")
                       : "No photo to draw: no cell of the layout shows a usable photo" +
                             (lost.empty() ? std::string()
                                           : " (" + std::to_string(lost.size()) + " photos missing or unreadable)"));
  TCompositor compositor(p, engine.MainImageBitmap, engine.RenderCellImgList);
  compositor.ReducedDecode = engine.ReducedDecode;
  compositor.Kept = &engine.KeptPictures;
  struct Release {  // the kept pictures live until the drawing ends, also on error
    TKeptPictures& kept;
    ~Release() { kept.Clear(); }
  } release{engine.KeptPictures};
  DrawMosaicPages(p, compositor, engine.MosaicCanvas, events, saved);
  events.RefreshView(engine.MosaicCanvas);

  std::set<int> notDrawn(lost.begin(), lost.end());
  const std::vector<int> failed = compositor.PhotosNotDrawn();
  const TCellPhotoCount n = CountCellPhotos(p, std::set<int>(failed.begin(), failed.end()));
  notDrawn.insert(failed.begin(), failed.end());
  if (n.without > 0) {
    std::vector<std::string> files;
    for (int photo : notDrawn)
      if (photo >= 0 && std::size_t(photo) < engine.RenderCellImgList.size())
        files.push_back(engine.RenderCellImgList[std::size_t(photo)]);
    events.Log(std::to_string(n.without) + " cells without a photo: " +
               (files.empty() ? std::string("no photo was placed there")
                              : "photos missing or unreadable: " + Joined(files, 5)));
  }
  if (saved && saved->Kept > 0)
    events.Log("Saved pages kept: " + std::to_string(saved->Kept) +
               (saved->Kept == 1 ? " page" : " pages") +
               " would lose cells whose photos are missing or unreadable now; put the photos back "
               "and open the project again to draw them anew");
  if (n.withPhoto == 0 && !(saved && saved->Kept > 0 && saved->Written == 0))
    throw std::runtime_error("No photo could be drawn: every photo of the mosaic is missing or unreadable");
}

// Stage 2 written: the commit record of pages, layout and index on disk.
void CommitDrawn(TzbProject07& p) {
  p.ProjectStage = 2;
  SaveProjectFiles(p);
}

// Pages, layout, index, statistics and reports: the end of a job that drew.
// The files go to disk in the order a kill or a full disk can stop at any
// point: pages, layout and index, then stage 2 in project.ZB8, which says
// they are all there, and the reports last (a later open writes missing
// ones again).
void FinishDrawnJob(TRenderEngine& engine, TRenderEvents& events, const std::vector<int>& lost) {
  TzbProject07& p = engine.Project;
  DrawPages(engine, events, lost);
  SaveLayers(p);
  SaveIndex(engine.LibInfo, p.Projectpath);
  CommitDrawn(p);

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
// The index pass also keeps the photos' small pictures for the drawing, at
// the side the project's cells need, and the signature cache keeps them too.
void BuildPhotoIndex(TRenderEngine& engine, TRenderEvents& events) {
  if (engine.RenderCellImgList.empty()) engine.LibInfo = TLibInfo{};
  TKeptPictures& kept = engine.KeptPictures;
  kept.Clear();
  kept.Side = 0;
  const int side = SmallPictureSide(engine.Project.CellWidth, engine.Project.CellHeight);
  if (engine.ReducedDecode && engine.PictureBudget > 0) {
    kept.Side = side;
    kept.BudgetBytes = engine.PictureBudget;
    kept.DecodeAgain = engine.KeepByDecodingAgain;
  }
  TIndexOptions options = engine.IndexOptions;
  options.Keep = &kept;
  if (engine.ReducedDecode) options.CachePictureSide = side;
  BuildIndex(engine.LibInfo, engine.RenderCellImgList, events, options);
}

// The main image enlarged for the cells; a capped enlargement is logged.
void EnsureResolution(TRenderEngine& engine, TRenderEvents& events) {
  const TMainImageEnlargement r = engine.Project.EnsureMainImageResolution(engine.MainImageBitmap);
  if (const std::string line = r.LogLine(); !line.empty()) events.Log(line);
}

// A stage-0 job needs a photo to place.
void CheckPhotosToPlace(const TRenderEngine& engine) {
  const TLibInfo& info = engine.LibInfo;
  if (engine.RenderCellImgList.empty())
    throw std::runtime_error("No photo to place: the photo list of the project is empty");
  for (int i = 0; i < info.PhotoCount; ++i)
    if (info.Usable(i)) return;
  throw std::runtime_error("No photo to place: none of the " +
                           std::to_string(engine.RenderCellImgList.size()) +
                           " photos of the list can be used (missing or damaged, see the "
                           "\"Skipped photo\" lines): put them back or choose other photos");
}

// Settings no project can have, a mask or pattern the catalogue does not
// have, and a project folder that cannot take the files the job will write
// are found before any work is done; so is another program at work on the
// project. Then the project is taken up at the last stage it has whole,
// and what interrupted saves left behind is cleared away. Returns whether
// the job must write reports that are missing.
bool PrepareProject(TRenderEngine& engine, TRenderEvents& events) {
  TzbProject07& p = engine.Project;
  const fs::path dir = p.Projectpath;
  const fs::path zb8 = dir / "project.ZB8";
  if (const std::string problem = p.SettingsProblem(); !problem.empty())
    throw std::runtime_error("Cannot render " + zb8.string() + ": " + problem);
  std::string missing;
  const int stage = ResumableStage(p, missing);
  const bool reports = stage == 2 && !MissingReports(p).empty();
  const bool writes = stage != 2 || reports || !IsFile(dir / "output.bmp");
  if (writes && !FolderIsWritable(dir))
    throw std::runtime_error("Cannot write into the project folder " + p.Projectpath);
  if (!engine.ProjectLock || engine.ProjectLock->Folder() != dir) {
    engine.ProjectLock.reset();  // the lock of the project shown before
    engine.ProjectLock = TProjectLock::Acquire(dir);
  }
  RemoveLeftoverTemporaryFiles(dir);
  if (const std::string problem = engine.Catalogue.PatternChoiceProblem(p.MaskIndex, p.PatternIndex);
      !problem.empty())
    throw std::runtime_error("Cannot render " + zb8.string() + ": " + problem);
  if (stage != p.ProjectStage) {
    events.Log("Unfinished project: " + missing + " is missing, the render goes on from stage " +
               std::to_string(stage));
    p.ProjectStage = stage;
  }
  return reports;
}

void RunStages(TRenderEngine& engine, TRenderEvents& events) {
  TzbProject07& p = engine.Project;
  events.Log("Processing Project: " + p.Projectname);
  const bool writeReports = PrepareProject(engine, events);
  InitRender(engine, events);
  events.Progress(0);
  events.Log("Step3 -- Rendering Mosaic ");
  switch (p.ProjectStage) {
    case 0:
      p.Pattern = engine.Catalogue.LoadPattern(p.MaskIndex, p.PatternIndex);
      BuildPhotoIndex(engine, events);
      CheckPhotosToPlace(engine);
      p.BuildCurves();
      PrepareMaskShapes(engine);
      EnsureResolution(engine, events);
      BuildAndRenderLayout(engine, events);
      FinishDrawnJob(engine, events, {});
      break;
    case 1: {
      EnsureResolution(engine, events);
      BuildPhotoIndex(engine, events);
      p.BuildCurves();
      const std::vector<int> lost = LoadSavedLayout(engine, events);
      RecountUses(engine);
      FinishDrawnJob(engine, events, lost);
      break;
    }
    case 2: {
      EnsureResolution(engine, events);
      LoadIndex(engine.LibInfo, p.Projectpath, &engine.RenderCellImgList);
      for (int i = 0; i < engine.LibInfo.PhotoCount && std::size_t(i) < engine.RenderCellImgList.size(); ++i)
        if (!engine.LibInfo.Usable(i))
          events.Log("Skipped photo: " + engine.RenderCellImgList[std::size_t(i)] + ": " +
                     engine.LibInfo.SkipReasons[std::size_t(i)]);
      p.BuildCurves();
      std::vector<int> lost = LoadSavedLayout(engine, events);
      const fs::path output = fs::path(p.Projectpath) / "output.bmp";
      if (IsFile(output)) {
        LoadPicture32(engine.MosaicCanvas, output);
        events.RefreshView(engine.MosaicCanvas);
      } else {
        // Drawn again from the layout; the saved pages are the record of
        // stage 2 and are replaced only by a drawing that differs and has
        // every cell it had.
        lost = LoadSavedLayout(engine, events);
        TSavedPages saved;
        DrawPages(engine, events, lost, &saved);
      }
      if (writeReports) {
        events.Log("Reports missing, written again: " + Joined(MissingReports(p), 5));
        WriteRenderReports(p, engine.LibInfo, engine.RenderCellImgList, p.Projectpath);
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
  void Stage(const std::string& name, std::int64_t steps) override { events_.Stage(name, steps); }
  void Step(std::int64_t done) override { events_.Step(done); }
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
  // The layout first, then stage 1 in project.ZB8, which says it is there.
  p.ProjectStage = 1;
  SaveLayers(p);
  SaveProjectFiles(p);
  events.Log("============Project Saved============");
}

bool RunRenderJob(TRenderEngine& engine, TRenderEvents& events) {
  if (engine.Running) return false;
  engine.Running = true;
  engine.StopRequested = false;
  engine.MosaicDrawn = false;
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
    engine.MosaicDrawn = true;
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
