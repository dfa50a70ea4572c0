// SPDX-License-Identifier: GPL-3.0-or-later
// The render job: turns a project into a finished mosaic, or reopens a
// finished one, according to how far the project has got. It knows no
// window: what it shows goes through TRenderEvents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "library/color_index.h"
#include "model/mask_catalogue.h"
#include "foundation/progress.h"
#include "model/project.h"
#include "model/project_lock.h"
#include "render/random.h"

namespace zb {

// What the job reports besides its log and progress.
class TRenderEvents : public TProgress {
 public:
  // The monitor at the start of a job: shown, its log cleared, "Hide" hidden.
  virtual void JobStarted() {}
  virtual void ShowHideButton(bool /*visible*/) {}
  // The canvas was sized for a new job: the view starts again at its
  // top-left corner and scrolls over width x height.
  virtual void CanvasSized(int /*width*/, int /*height*/) {}
  // The mosaic canvas changed.
  virtual void RefreshView(const TBitmap32& /*canvas*/) {}
  // The job ended normally: "Mosaic Created" or "Mosaic Loaded".
  virtual void JobFinished(const std::string& /*message*/) {}
  virtual void OpenProjectFolder(const std::filesystem::path& /*folder*/) {}
  virtual void ShowOverview() {}
  // A pause the monitor makes before its final message; a front end
  // without a window may skip it.
  virtual void Pause(int milliseconds);
};

// The default budget for kept pictures: 1 GiB, room for the small pictures
// of 48 000 photos for cells of 32 x 24 (85 x 64 pixels, 21 KiB each) or of
// 3 000 for cells of 128 x 96; on top of the canvas, which for the largest
// mosaics is of the same order.
constexpr std::size_t kDefaultPictureBudget = std::size_t(1) << 30;

// The program-wide objects a job works on.
struct TRenderEngine {
  TzbProject07 Project;                       // the main project object
  TLibInfo LibInfo;                           // colour index of the photo list
  TMaskShapes MaskShapes{};                   // block weights per layer slot
  TBitmap32 MainImageBitmap;
  TBitmap32 MosaicCanvas;
  std::vector<std::string> RenderCellImgList;  // line i is the file of photo i
  TMaskCatalogue Catalogue;
  TIndexOptions IndexOptions;
  TRandom* Random = &RenderRandom();
  bool ReducedDecode = true;  // cell photos decoded at the size the cells need
  // Memory for the photos' small pictures that the index pass keeps for the
  // drawing (see TKeptPictures); 0 keeps none. The drawing decodes the photos not kept again. Freed when
  // the drawing ends.
  std::size_t PictureBudget = kDefaultPictureBudget;
  // Keep also the pictures that need a decode of their own (see
  // TKeptPictures::DecodeAgain).
  bool KeepByDecodingAgain = false;
  TKeptPictures KeptPictures;
  bool Running = false;
  // The lock of the project the last job worked on, held until a job for
  // another project starts (or the engine ends): while a program shows a
  // project, no other writes it.
  std::shared_ptr<TProjectLock> ProjectLock;
  // Set to end the running job at its next pause between items; cleared
  // when a job starts.
  bool StopRequested = false;
  // Raised at the start of every job: the layers and their cells are rebuilt,
  // so a cell address taken before is no longer valid.
  std::uint64_t LayoutGeneration = 0;
  // The canvas shows the project's layout drawn to its end: set when a job
  // has gone through, cleared when one starts (a job stopped or failed
  // leaves it cleared) and when another project is read in.
  bool MosaicDrawn = false;
};

// Runs one job on engine.Project by its stage. Returns false when a step
// failed: the job then stops at that step after logging "Error: " + the
// message. A job asked for while one runs is refused (returns false).
// A job whose StopRequested is set ends at its next progress report or
// pause between items: it logs "Render stopped", shows "Hide" and returns
// false; the files written so far are whole and the stage on disk is the
// one of the last step that completed.
bool RunRenderJob(TRenderEngine& engine, TRenderEvents& events);

// The start of every job: the main image loaded and prepared, the canvas
// sized and painted with it.
void InitRender(TRenderEngine& engine, TRenderEvents& events);
// Stage-0 work: grids, matching, and the layout saved (stage 1).
void BuildAndRenderLayout(TRenderEngine& engine, TRenderEvents& events);

// Loads the block weights of the project's pattern for the matcher: slots of
// layers without a usable mask picture are cleared first.
void PrepareMaskShapes(TRenderEngine& engine);

}  // namespace zb
