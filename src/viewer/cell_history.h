// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo of the cell tools' changes. Each step keeps, before and
// after the change, every cell record whose rectangle meets the redrawn
// canvas area (the changed cell and the neighbours whose drawing set their
// error fields), the use counts that moved and the canvas pixels of the
// area; taking a step back or making it again puts all of it back exactly.
// The cells' Selected and Hovered flags follow the mouse, not the steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/bitmap32.h"
#include "model/layer.h"
#include "render/matcher.h"
#include "render/render_job.h"

namespace zb {

struct TCellEdit {
  TRect Area;  // canvas pixels redrawn, cut to the canvas
  struct TRecord {
    TCellRef Cell;
    TLayerCell Before, After;
  };
  std::vector<TRecord> Records;
  struct TUse {
    int Photo = 0;
    std::int32_t Before = 0, After = 0;
  };
  std::vector<TUse> Uses;
  TBitmap32 PixelsBefore, PixelsAfter;

  std::size_t Bytes() const;
};

class TCellHistory {
 public:
  // The oldest steps are forgotten beyond this many, or beyond this memory.
  static constexpr std::size_t kMaxSteps = 1000;
  static constexpr std::size_t kMaxBytes = std::size_t(256) << 20;

  explicit TCellHistory(TRenderEngine& engine) : engine_(engine) {}

  // Before a change that redraws canvas `area`: notes what it may change.
  void Begin(const TRect& area);
  // After the change: it becomes the newest step, and the steps undone
  // before it can no longer be made again.
  void Commit();
  // The change begun did not happen.
  void Abandon() { pending_.reset(); }

  // Steps of the current layout that can be taken back / made again; none
  // while a render job runs.
  bool CanUndo() const;
  bool CanRedo() const;
  // Takes back the newest step / makes the last one taken back again, and
  // returns the canvas area it redrew.
  std::optional<TRect> Undo();
  std::optional<TRect> Redo();

  // The layout as it was saved last (or loaded): no step made or taken back
  // since, or all of them undone again.
  bool AtSavedState() const;
  void MarkSaved();

  std::size_t Steps() const { return done_.size(); }
  std::size_t Bytes() const;

 private:
  void Follow();  // forgets everything of an earlier layout
  void Restore(const TCellEdit& edit, bool after);

  TRenderEngine& engine_;
  std::uint64_t generation_ = 0;
  std::vector<TCellEdit> done_, undone_;  // newest last
  // Steps applied since the layout came: forgotten ones + done_.size().
  std::int64_t forgotten_ = 0;
  std::int64_t saved_ = 0;  // that count at the last save; -1 when out of reach
  std::optional<TCellEdit> pending_;
  std::vector<std::int32_t> usesBefore_;
};

}  // namespace zb
