// SPDX-License-Identifier: GPL-3.0-or-later
#include "procedures.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zb {
namespace {

// Keeps the matcher's index of placed cells for the life of a procedure.
struct TTracking {
  TMatcher& matcher;
  explicit TTracking(TMatcher& m) : matcher(m) { matcher.StartTracking(); }
  ~TTracking() { matcher.StopTracking(); }
};

// Which of n positions are still open, with the k-th open one found in
// logarithmic time (a binary indexed tree of counts).
class TOpenSet {
 public:
  explicit TOpenSet(std::size_t n) : tree_(n + 1, 0), count_(n) {
    for (std::size_t i = 1; i <= n; ++i) {
      tree_[i] += 1;
      const std::size_t parent = i + (i & (~i + 1));
      if (parent <= n) tree_[parent] += tree_[i];
    }
    top_ = 1;
    while (top_ * 2 <= n) top_ *= 2;
  }
  std::size_t Count() const { return count_; }
  // Position of the (k+1)-th open entry, k < Count().
  std::size_t Find(std::size_t k) const {
    std::size_t pos = 0;
    for (std::size_t step = top_; step > 0; step /= 2)
      if (pos + step < tree_.size() && tree_[pos + step] <= k) {
        pos += step;
        k -= tree_[pos];
      }
    return pos;  // 0-based: the entry after the `pos` skipped ones
  }
  void Close(std::size_t i) {
    for (std::size_t j = i + 1; j < tree_.size(); j += j & (~j + 1)) tree_[j] -= 1;
    --count_;
  }

 private:
  std::vector<std::size_t> tree_;
  std::size_t count_;
  std::size_t top_ = 0;
};

}  // namespace

void RenderLayers(TMatcher& matcher, TzbProject07& project, TLibInfo& info, TBitmap32& mainImage,
                  TProgress& progress) {
  int active = 0;
  for (const TZBLayer& l : project.Layers) active += l.Enabled ? 1 : 0;
  progress.Log("Active Layers count:" + std::to_string(active));
  progress.Log("Init Layers .............Done");
  progress.Log("1st Render Procedure. (CycleLib) ");
  CycleLib(matcher, project, info, mainImage, progress);
  progress.Log("2nd Render Procedure. (CycleTile) ");
  CycleTile(matcher, progress);
  progress.Log("Render Layers .............Done");
}

void CycleLib(TMatcher& matcher, const TzbProject07& project, const TLibInfo& info,
              TBitmap32& mainImage, TProgress& progress) {
  // Photos that could not be read take no part.
  const int photos = std::max(info.PhotoCount, 0);
  const std::int64_t n = photos - info.SkippedCount();
  const std::int64_t cells = matcher.TotalCells();
  std::int64_t passes = project.LimitRepeat && project.MinRepeatTimes > 0 ? project.MinRepeatTimes : 0;
  if (n <= 0) passes = 0;
  else if (cells < passes * n) passes = cells / n;
  std::int64_t k = 0;
  TTracking tracking(matcher);
  if (passes > 0) progress.Stage("Placing every photo", passes * n);
  for (std::int64_t pass = 0; pass < passes; ++pass)
    for (int p = 0; p < photos; ++p) {
      if (!info.Usable(p)) continue;
      matcher.PlacePhoto(p, mainImage);
      ++k;
      progress.Progress(int(k * 100 / cells));
      progress.Step(k);
      progress.Yield();
    }
}

void CycleTile(TMatcher& matcher, TProgress& progress) {
  const std::int64_t total = matcher.TotalCells();
  const std::int64_t remaining = total - matcher.PlacedCells();
  // The open cells in global order; picking the (r+1)-th open cell is then
  // a search in a tree of counts instead of a walk over every cell.
  std::vector<TCellRef> open;
  for (std::int64_t g = 0; g < total; ++g) {
    const TCellRef ref = matcher.CellAt(g);
    const TLayerCell& cell = matcher.Cell(ref);
    if (!cell.Placed && cell.Priority == 1) open.push_back(ref);
  }
  TOpenSet openSet(open.size());
  TTracking tracking(matcher);
  const std::size_t n = open.size();
  // The order in which the cells will be asked for if every cell finds a
  // photo (three random numbers each: the cell, the scan's start, the pick),
  // so that their candidate lists can be made ahead on other threads.
  {
    std::vector<TCellRef> order;
    std::vector<std::uint32_t> seeds;  // the generator's seed before each scan's start
    order.reserve(n);
    seeds.reserve(n);
    TRandom random = matcher.Random();
    TOpenSet left = openSet;
    for (std::size_t attempt = 0; attempt < n; ++attempt) {
      const std::size_t at = left.Find(random.Random(std::uint32_t(left.Count())));
      order.push_back(open[at]);
      left.Close(at);
      seeds.push_back(random.SeedValue());
      random.Random(1);
      random.Random(1);
    }
    matcher.Foresee(std::move(order), std::move(seeds));
  }
  struct TStopForeseeing {
    TMatcher& m;
    ~TStopForeseeing() { m.StopForeseeing(); }
  } stopForeseeing{matcher};
  std::int64_t k = 0;
  progress.Stage("Matching cells", std::int64_t(n));
  for (std::size_t attempt = 0; attempt < n; ++attempt) {
    const std::size_t r = matcher.Random().Random(std::uint32_t(openSet.Count()));
    const std::size_t at = openSet.Find(r);
    const TCellRef ref = open[at];
    matcher.AssignCellPhoto(ref.Layer, ref.Index);
    if (matcher.Cell(ref).Placed) openSet.Close(at);
    ++k;
    progress.Progress(int(k * 100 / remaining));
    progress.Step(k);
    progress.Yield();
  }
}

}  // namespace zb
