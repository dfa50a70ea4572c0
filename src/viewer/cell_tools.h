// SPDX-License-Identifier: GPL-3.0-or-later
// The cell tools of the mosaic view: which cell lies under a point, what the
// status bar tells about it, a fast change of its photo, the photo picker's
// ranked candidates with their previews, and the edits kept until the
// project is saved. Points are mosaic pixels: the view adds its origin to
// the mouse position before it calls these.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "model/project.h"
#include "render/matcher.h"
#include "render/render_job.h"
#include "viewer/cell_history.h"

namespace zb {

// The texts of the four status bar panels; a panel without a text keeps
// what it shows.
struct TStatusTexts {
  std::array<std::optional<std::string>, 4> Panels;
};

// The visible cell at a mosaic point: among the placed cells of the enabled
// layers that contain it (all four edges inclusive), the last one, which is
// the highest layer and in it the highest index.
std::optional<TCellRef> FindCellAt(const TzbProject07& project, int px, int py);

// The four status texts for a cell ("Cell Position: x12 y34", ...).
std::string CellPositionText(const TLayerCell& cell);
std::string GoodPicCountText(int count);
std::string FinalDifferenceText(const TLayerCell& cell);
std::string FileNameText(const std::vector<std::string>& photos, int photo);

// The difference a picker slot shows: Trunc(sqrt(diff / 64)).
int ShownDifference(std::int32_t diff);
std::string AbsoluteDifferenceText(std::int32_t diff);
std::string TotalCountText(int count);

class TCellTools {
 public:
  explicit TCellTools(TRenderEngine& engine) : engine_(engine), history_(engine) {}

  TRenderEngine& Engine() { return engine_; }
  // Each search with a matcher of its own that follows the plain
  // definitions; tests compare the kept matcher's answers with it.
  bool Plain = false;
  // The matcher of a click's search. Its tables of the photos' signatures
  // cost more than the search itself with a large library, so it is kept
  // from click to click while the layout, the generator and every photo's
  // signature stay as they were; otherwise a new one takes its place.
  TMatcher& SearchMatcher();
  // Frees the kept matcher and its tables (a few hundred MB for 100 000
  // photos): a job that starts makes its own, from what it indexes.
  void ReleaseMatcher() { matcher_.reset(); }

  std::optional<TCellRef> FindCellAt(int px, int py) const {
    return zb::FindCellAt(engine_.Project, px, py);
  }
  // The cell exists in the layers as they are now.
  bool CellExists(const TCellRef& c) const;

  // Mouse move: only the cell under the point is marked hovered.
  void HoverCell(int px, int py);
  // "Cell Info": selects the cell under the point and tells about it; the
  // cell keeps everything else. Nothing when no cell is there or while a
  // render job runs (the matcher belongs to the job then).
  std::optional<TStatusTexts> ShowCellInfo(int px, int py);
  // "Change ": gives the cell under the point a new pick among its best
  // photos and redraws it. The photo leaving the cell gives up its use; a
  // search without candidates keeps the old photo. Returns whether a cell
  // was changed.
  bool ChangeCellFast(int px, int py);

  // Redraws a mosaic area of the canvas as a fresh draw of the layout gives
  // it: the canvas colour, then every placed cell that meets it, layer by
  // layer. The area is remembered for the next save.
  void RedrawArea(const TRect& area);

  // Undo and redo of the changes ("Change " and the picker's choices): the
  // cell records, use counts and canvas pixels come back exactly. They
  // return the canvas area drawn again.
  TCellHistory& History() { return history_; }
  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }
  std::optional<TRect> Undo();
  std::optional<TRect> Redo();

  // The canvas areas drawn again since the last call (for the view's
  // reduced copies).
  std::vector<TRect> TakeChangedAreas();

  // Edits made since the last save of this layout, unless they have all
  // been undone back to it.
  bool HasUnsavedEdits() const;
  // The page files the unsaved edits touch, by page column and row.
  std::vector<std::pair<int, int>> TouchedPages() const;
  // Saves the project: project.ini and project.ZB8, and after cell edits also
  // project.LYS, LibInfo.cls and the page files the edits touch.
  void SaveProject();
  // Forgets the edits (a new layout replaces them).
  void DiscardEdits() { dirty_.clear(); }

  // Draws `area` of the mosaic into `target` (of the area's size) as a fresh
  // page draw gives it, counting only cells that meet `pageRect`.
  void DrawArea(const TRect& area, const TRect& pageRect, TBitmap32& target);

 private:
  void MarkDirty(const TRect& area);
  void WritePage(int x, int y);

  TRenderEngine& engine_;
  std::unique_ptr<TMatcher> matcher_;
  struct TMatcherKey {
    std::uint64_t generation = 0, signatures = 0;
    const void* records = nullptr;
    std::int32_t photos = 0;
    const TRandom* random = nullptr;
    friend bool operator==(const TMatcherKey&, const TMatcherKey&) = default;
  } matcherKey_;
  std::vector<TRect> dirty_;  // mosaic areas changed since the last save
  std::uint64_t dirtyGeneration_ = 0;
  TCellHistory history_;
  std::vector<TRect> changed_;  // areas drawn again, for TakeChangedAreas
};

// The photo picker of one cell: the ranked candidates, the four slots shown
// from PickerFirst on, and the choice of one candidate for the cell.
class TCellPicker {
 public:
  static constexpr int kSlots = 4;
  static constexpr int kPreviewSize = 128;

  explicit TCellPicker(TCellTools& tools) : tools_(&tools) {}
  TCellTools& Tools() const { return *tools_; }

  int PickerLayer = 0, PickerCell = 0;
  int PickerCount = 0;
  CandidateList PickerCandidates{};
  int PickerFirst = 0;

  // Fills the list for the cell under the point, best first, leaving the
  // cell and every use count as they were. False when no cell is there or a
  // render job runs.
  bool Open(int px, int py);
  // Fills the list for one cell; false for a cell outside the layers.
  bool OpenCell(const TCellRef& cell);
  // The list belongs to the layers it was made from and the cell still exists.
  bool Valid() const;
  // The scroll bar's maximum: max(PickerCount - 3, 0).
  int ScrollMax() const { return std::max(PickerCount - 3, 0); }

  // Slot s (0..3) as shown from PickerFirst: the 128 x 128 picture (grey
  // where no candidate is) and its label (empty for no candidate).
  void SlotPreview(int slot, TBitmap32& picture, std::string& label) const;
  // Candidate c corrected toward the cell's colour, fitted into 128 x 128.
  void CandidatePreview(int c, TBitmap32& picture) const;

  // A click on slot s: puts candidate PickerFirst + s into the cell, redraws
  // it and returns panels 2 and 3. Nothing for an empty slot or a list that
  // no longer belongs to the layers.
  std::optional<TStatusTexts> ApplySlot(int slot);
  std::optional<TStatusTexts> ApplyCandidate(int c);

 private:
  TCellTools* tools_;
  std::uint64_t generation_ = 0;
  bool open_ = false;
};

}  // namespace zb
