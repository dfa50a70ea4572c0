// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/cell_history.h"

#include <algorithm>

#include "imaging/pixel_ops.h"
#include "render/compositing.h"

namespace zb {
namespace {

// Records each cell change as a step holding the cell records, use counts and canvas pixels before
// and after it, and puts either side back on request. A change runs between Begin, which takes the
// first snapshot into pending_, and Commit, which takes the second and moves the step to done_;
// Undo and Redo then pass steps between done_ and undone_. Steps address cells by layer and index,
// so they hold for one layout generation, and Follow drops them when the engine has moved on. The
// saved state is kept as a position, the number of steps applied since the layout came.
void PutArea(TBitmap32& canvas, const TRect& area, const TBitmap32& part) {
  if (area.IsEmpty() || part.Width() != area.Width() || part.Height() != area.Height() ||
      area.Right > canvas.Width() || area.Bottom > canvas.Height())
    return;
  for (int y = 0; y < area.Height(); ++y)
    std::copy_n(part.ScanLine(y), area.Width(), canvas.ScanLine(area.Top + y) + area.Left);
}

// One count per index record, in index order, so that Commit can compare two snapshots entry by
// entry.
std::vector<std::int32_t> UseCounts(const TLibInfo& info) {
  std::vector<std::int32_t> v(info.Records.size());
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = info.Records[i].UseCount;
  return v;
}

}  // namespace

// Counts the elements in use, not spare vector capacity. Pixels dominate: an area of 100 by 100
// counts 20,000 of them, before and after together.
std::size_t TCellEdit::Bytes() const {
  return sizeof(TCellEdit) + Records.size() * sizeof(TRecord) + Uses.size() * sizeof(TUse) +
         (std::size_t(PixelsBefore.Width()) * std::size_t(PixelsBefore.Height()) +
          std::size_t(PixelsAfter.Width()) * std::size_t(PixelsAfter.Height())) *
             sizeof(TColor32);
}

void TCellHistory::Follow() {
  if (generation_ == engine_.LayoutGeneration) return;
  generation_ = engine_.LayoutGeneration;
  done_.clear();
  undone_.clear();
  forgotten_ = 0;
  saved_ = 0;
  pending_.reset();
}

void TCellHistory::Begin(const TRect& area) {
  Follow();
  TCellEdit edit;
  // The pixels are cut to the canvas, but the cells below are tested against the uncut area, so a
  // cell lying partly outside is still recorded.
  edit.Area = Intersect(area, engine_.MosaicCanvas.BoundsRect());
  if (edit.Area.IsEmpty()) edit.Area = TRect{};
  // Every cell the redraw may draw, and so give new error fields.
  TzbProject07& p = engine_.Project;
  for (int k = 1; k <= kLayerCount; ++k) {
    const TZBLayer& l = p.Layer(k);
    const std::size_t n = std::min(l.Cells.size(), std::size_t(std::max(l.CellCount, 0)));
    for (std::size_t i = 0; i < n; ++i)
      if (CellMeetsRect(l.Cells[i].Rect, area)) {
        const TLayerCell& c = l.Cells[i];
        // After starts as a copy of Before and gets its real value in Commit.
        edit.Records.push_back(TCellEdit::TRecord{TCellRef{k, int(i)}, c, c});
      }
  }
  edit.PixelsBefore = CopyArea(engine_.MosaicCanvas, edit.Area);
  usesBefore_ = UseCounts(engine_.LibInfo);
  pending_ = std::move(edit);
}

void TCellHistory::Commit() {
  // A layout that changed since Begin makes the recorded indexes meaningless, so the step is
  // dropped.
  if (!pending_ || generation_ != engine_.LayoutGeneration) {
    pending_.reset();
    return;
  }
  TCellEdit edit = std::move(*pending_);
  pending_.reset();
  TzbProject07& p = engine_.Project;
  for (TCellEdit::TRecord& r : edit.Records) r.After = p.Layer(r.Cell.Layer).Cells[std::size_t(r.Cell.Index)];
  const std::vector<std::int32_t> uses = UseCounts(engine_.LibInfo);
  // Storing just the counts that differ keeps a step small; the shorter length bounds the loop if
  // the index changed size.
  for (std::size_t i = 0; i < std::min(uses.size(), usesBefore_.size()); ++i)
    if (uses[i] != usesBefore_[i]) edit.Uses.push_back(TCellEdit::TUse{int(i), usesBefore_[i], uses[i]});
  usesBefore_.clear();
  edit.PixelsAfter = CopyArea(engine_.MosaicCanvas, edit.Area);

  // The saved state was on the branch now dropped.
  const std::int64_t position = forgotten_ + std::int64_t(done_.size());
  // Saved at position 3 and undone to 1, a new step makes position 3 a different state. No
  // position equals -1, so the saved state is then out of reach.
  if (saved_ > position) saved_ = -1;
  undone_.clear();
  done_.push_back(std::move(edit));
  // The oldest steps go first when the list grows too long or too large.
  std::size_t bytes = Bytes();
  // The newest step stays even when it alone exceeds the memory limit.
  while (done_.size() > 1 && (done_.size() > kMaxSteps || bytes > kMaxBytes)) {
    bytes -= done_.front().Bytes();
    done_.erase(done_.begin());
    // Keeps positions stable: after 1001 steps, 1000 are held and 1 is forgotten, and the position
    // is still 1001.
    ++forgotten_;
  }
}

bool TCellHistory::CanUndo() const {
  return !engine_.Running && generation_ == engine_.LayoutGeneration && !done_.empty();
}

bool TCellHistory::CanRedo() const {
  return !engine_.Running && generation_ == engine_.LayoutGeneration && !undone_.empty();
}

void TCellHistory::Restore(const TCellEdit& edit, bool after) {
  TzbProject07& p = engine_.Project;
  for (const TCellEdit::TRecord& r : edit.Records) {
    TLayerCell& cell = p.Layer(r.Cell.Layer).Cells[std::size_t(r.Cell.Index)];
    // The flags show where the mouse is now, so they are carried over the restored record.
    const std::uint8_t selected = cell.Selected, hovered = cell.Hovered;
    cell = after ? r.After : r.Before;
    cell.Selected = selected;
    cell.Hovered = hovered;
  }
  for (const TCellEdit::TUse& u : edit.Uses)
    if (std::size_t(u.Photo) < engine_.LibInfo.Records.size())
      engine_.LibInfo.Records[std::size_t(u.Photo)].UseCount = after ? u.After : u.Before;
  PutArea(engine_.MosaicCanvas, edit.Area, after ? edit.PixelsAfter : edit.PixelsBefore);
}

std::optional<TRect> TCellHistory::Undo() {
  if (!CanUndo()) return std::nullopt;
  TCellEdit edit = std::move(done_.back());
  done_.pop_back();
  Restore(edit, false);
  const TRect area = edit.Area;
  undone_.push_back(std::move(edit));
  return area;
}

std::optional<TRect> TCellHistory::Redo() {
  if (!CanRedo()) return std::nullopt;
  TCellEdit edit = std::move(undone_.back());
  undone_.pop_back();
  Restore(edit, true);
  const TRect area = edit.Area;
  done_.push_back(std::move(edit));
  return area;
}

bool TCellHistory::AtSavedState() const {
  // No step has been recorded for the new layout yet, so it counts as saved.
  if (generation_ != engine_.LayoutGeneration) return true;
  return saved_ == forgotten_ + std::int64_t(done_.size());
}

void TCellHistory::MarkSaved() {
  // Steps of an earlier layout must go first, or they would be counted into the saved position.
  Follow();
  saved_ = forgotten_ + std::int64_t(done_.size());
}

std::size_t TCellHistory::Bytes() const {
  std::size_t bytes = 0;
  for (const TCellEdit& e : done_) bytes += e.Bytes();
  for (const TCellEdit& e : undone_) bytes += e.Bytes();
  return bytes;
}

}  // namespace zb
