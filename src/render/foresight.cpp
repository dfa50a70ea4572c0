// SPDX-License-Identifier: GPL-3.0-or-later
// The matcher's lists made ahead: the scans of the cells a procedure will
// ask for next, run on the core's threads while this thread matches.
#include <algorithm>
#include <optional>

#include "foundation/parallel.h"
#include "render/matcher.h"

namespace zb {

struct TMatcher::TForesight {
  std::vector<TCellRef> order;
  std::vector<std::uint32_t> seeds;
  std::size_t keep = 0;          // the length of the list the scans ahead keep
  std::size_t expected = 0;      // the position asked for next
  std::vector<TForeseenCell> ring;  // position j in ring[j % size]
  std::optional<TPreparedInOrder> prepared;  // last: it ends first
};

TMatcher::~TMatcher() { StopForeseeing(); }

void TMatcher::Foresee(std::vector<TCellRef> order, std::vector<std::uint32_t> seeds, int threads) {
  StopForeseeing();
  const int n = info_.PhotoCount;
  if (threads <= 0) threads = ThreadCount();
  if (Plain || order.empty() || order.size() != seeds.size() || n <= 0 || threads <= 1) return;
  const bool allowH = project_.AllowHFlip, allowV = project_.AllowVFlip;
  PrepareRanking(project_.MonochromeCells, allowH || allowV ? 2 : 1);  // 2: flips, lanes of every orientation
  auto f = std::make_shared<TForesight>();
  f->order = std::move(order);
  f->seeds = std::move(seeds);
  // Room for the photos the repeat radius may take out: about as many as
  // cells of each layer lie within the radius of a cell.
  const double w = std::max(project_.CellWidth, 1), h = std::max(project_.CellHeight, 1);
  const double near = 3.1416 * std::max(project_.MinRepeatRadius, 0) * (w * w + h * h) / (w * h);
  int layers = 0;
  for (const TZBLayer& l : project_.Layers) layers += LayerInUse(l) ? 1 : 0;
  f->keep = std::size_t(kCandidateSlots) + std::size_t(std::min(near * layers, 300.0));
  // A cell to a hand-over (one takes tens of microseconds, and this thread
  // never waits for more than the cell it asks for), sixteen per thread ahead.
  const std::int64_t chunk = 1, window = std::max(32, 16 * threads);
  f->ring.resize(std::size_t(chunk * window));
  TForesight& fs = *f;
  fs.prepared.emplace(
      std::int64_t(fs.order.size()), chunk, window,
      [this, &fs, n](std::int64_t j) {
        thread_local TRankScratch scratch;
        TForeseenCell& made = fs.ring[std::size_t(j) % fs.ring.size()];
        try {
          TRandom random(fs.seeds[std::size_t(j)]);
          ForeseeCell(fs.order[std::size_t(j)], random.Random(std::uint32_t(n)), fs.keep, scratch, made);
        } catch (...) {
          made.searched = true;  // searched at its turn
        }
      },
      threads);
  foresight_ = std::move(f);
}

void TMatcher::StopForeseeing() { foresight_.reset(); }

const TMatcher::TForeseenCell* TMatcher::TakeForeseen(const TCellRef& ref, std::uint32_t seed) {
  TForesight& fs = *foresight_;
  const std::size_t j = fs.expected;
  if (j >= fs.order.size() || fs.order[j] != ref || fs.seeds[j] != seed) {
    // The procedure went another way than foreseen (a cell that found no
    // photo draws fewer random numbers): the rest is searched here.
    StopForeseeing();
    return nullptr;
  }
  // A cell the threads have not finished is searched here as without them.
  const bool made = fs.prepared->Ready(std::int64_t(j));
  fs.expected = j + 1;
  return made ? &fs.ring[j % fs.ring.size()] : nullptr;
}

}  // namespace zb
