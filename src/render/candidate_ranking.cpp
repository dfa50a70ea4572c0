// SPDX-License-Identifier: GPL-3.0-or-later
// The matcher's ranking: the tables it reads (each photo's blocks in brief,
// the curve's shifts), the floors of every photo's difference from a cell,
// the exact sums of the photos whose floors do not rule them out, the lists
// made ahead for the cells and how one of them is taken at the cell's turn.
// The scans in the photos' order, which ranking spares most cells, are in
// matcher.cpp.
#include <algorithm>

#include "foundation/parallel.h"
#include "render/block_scan.h"
#include "render/matcher.h"

namespace zb {

void TMatcher::PrepareBriefs(bool mono) {
  const std::size_t n = std::size_t(std::max(info_.PhotoCount, 0));
  if (plain_.size() == n && briefsMono_ == mono && std::size_t(briefs_.Count) == n) return;
  if (n > 0) PhotoBlocks(0);
  briefs_ = TPhotoBriefs{};
  SizeBriefs(briefs_, int(n));
  plain_.resize(n);  // every entry is written below
  ParallelFor(std::int64_t(n), kTableGrain, [&](std::int64_t begin, std::int64_t end) {
    for (std::size_t p = std::size_t(begin); p < std::size_t(end); ++p) {
      const TBlocks& b = photoBlocks_[p];
      std::int32_t blocks[64][3];
      for (std::size_t q = 0; q < 64; ++q)
        for (std::size_t ch = 0; ch < 3; ++ch) {
          blocks[q][ch] = mono ? b.y[q] : b.bgr[q][ch];
          plain_[p][3 * q + ch] = std::int16_t(blocks[q][ch]);
        }
      PutBrief(briefs_, int(p), blocks, mono ? std::array<std::int32_t, 3>{b.avgY, b.avgY, b.avgY} : b.avg);
    }
  });
  briefsMono_ = mono;
}

TCellLanes TMatcher::CellLanesOf(const TBlocks& target, const LuminanceProfile& weights) {
  TCellLanes lanes;
  for (std::size_t q = 0; q < 64; ++q) {
    lanes.target[q] = target.bgr[q];
    lanes.weight[q] = double(weights[21 + q]);
  }
  return lanes;
}

void TMatcher::PrepareRanking(bool mono, int orientations) {
  PhotoBlocks(0);
  PrepareBriefs(mono);
  if (orientations != kOrient0) PhotoLanes(mono);
  // The shift of each channel by the photo's average minus the cell's,
  // made again only when the curve has changed.
  if (!shiftTableMade_ || shiftCurve_ != project_.EnhanceCurve) {
    for (int d = -255; d <= 255; ++d)
      shiftTable_[std::size_t(d + 255)] = CurveShift({d, 0, 0}, project_.EnhanceCurve)[0];
    shiftCurve_ = project_.EnhanceCurve;
    shiftTableMade_ = true;
  }
}

bool TMatcher::CellFloors(int layer, const TLayerCell& cell, TCellContext& ctx, TRankScratch& s) const {
  ctx.mono = project_.MonochromeCells;
  ctx.allowH = project_.AllowHFlip;
  ctx.allowV = project_.AllowVFlip;
  ctx.target = Unpack(cell.Signature);
  ctx.lanes = CellLanesOf(ctx.target, shapes_[std::size_t(std::clamp(layer, 1, 6) - 1)]);
  ctx.orientations = OrientationsFor(ctx.allowH, ctx.allowV);
  // With every block weighted, the floors of the photos' differences pass
  // over most photos without summing their blocks: the least weight times
  // the floor of the unweighted difference bounds the weighted one, and the
  // margin covers the rounding of both sums.
  double leastWeight = ctx.lanes.weight[0];
  for (std::size_t q = 1; q < 64; ++q) leastWeight = std::min(leastWeight, ctx.lanes.weight[q]);
  ctx.leastWeight = leastWeight;
  if (!(leastWeight > 0)) return false;
  std::int32_t cellBlocks[64][3];
  for (std::size_t q = 0; q < 64; ++q)
    for (std::size_t ch = 0; ch < 3; ++ch) cellBlocks[q][ch] = ctx.target.bgr[q][ch];
  const TBrief brief = BriefOf(cellBlocks, ctx.target.avg);
  s.quick.resize(std::size_t(briefs_.Padded));
  DifferenceFloors(briefs_, brief, shiftTable_, ctx.orientations, s.quick.data());
  return true;
}

std::array<int, 3> TMatcher::RankShift(const TCellContext& ctx, int p) const {
  std::array<int, 3> sh;
  for (std::size_t ch = 0; ch < 3; ++ch)
    sh[ch] = shiftTable_[std::size_t(briefs_.Average[ch][std::size_t(p)] - ctx.target.avg[ch] + 255)];
  return sh;
}

void TMatcher::ExactBatch(const TCellContext& ctx, const int* photos, int count, std::int32_t bound,
                          MatchCandidate* out, TRankScratch& s) const {
  const TPhotoLanes* lanes = ctx.orientations == kOrient0 ? nullptr : photoLanes_.data();
  std::int32_t d[4][4];
  int alive = 0;
  if (!lanes) {
    const std::int16_t* from[4];
    std::int32_t shifts[3][4] = {};
    for (int j = 0; j < 4; ++j) {
      const int p = photos[std::min(j, count - 1)];
      from[j] = plain_[std::size_t(p)].data();
      const std::array<int, 3> sh = RankShift(ctx, p);
      for (std::size_t ch = 0; ch < 3; ++ch) shifts[ch][j] = sh[ch];
    }
    GatherGroup(from, s.gathered);
    std::int32_t diff[4];
    alive = ScanGroup(s.gathered, shifts, ctx.lanes, (1 << count) - 1, bound, diff);
    for (int j = 0; j < count; ++j) d[j][0] = diff[j];
  } else {
    for (int j = 0; j < count; j += 2) {
      if (j + 1 < count)
        alive |= ScanBlocksPair(lanes[photos[j]], RankShift(ctx, photos[j]), lanes[photos[j + 1]],
                                RankShift(ctx, photos[j + 1]), ctx.lanes, ctx.orientations, bound, d[j],
                                d[j + 1])
                 << j;
      else
        alive |= ScanBlocks(lanes[photos[j]], RankShift(ctx, photos[j]), ctx.lanes, ctx.orientations, bound,
                            d[j])
                     ? 1 << j : 0;
    }
  }
  for (int j = 0; j < count; ++j) {
    out[j] = MatchCandidate{};
    out[j].Diff = bound;
    if (alive & (1 << j))
      out[j] = CandidateOf(photos[j], ChooseOrientation(d[j], ctx.allowH, ctx.allowV), ctx.target, ctx.mono);
  }
}

// The floors are of the unweighted differences and rounded in single
// precision: the least weight and a margin make them floors of the
// weighted sums.
bool TMatcher::Reaches(const TCellContext& ctx, float floor, std::int32_t bound) {
  return (double(floor) * (1.0 - 1e-5) - 4.0) * ctx.leastWeight >= double(bound);
}

template <class Eligible>
bool TMatcher::RankCell(int layer, const TLayerCell& cell, Eligible eligible, std::size_t keep,
                        TRankScratch& s) const {
  const int n = std::max(info_.PhotoCount, 0);
  TCellContext& ctx = s.context;
  s.floorsMade = CellFloors(layer, cell, ctx, s);
  if (!s.floorsMade) return false;
  s.floors.clear();
  for (int p = 0; p < n; ++p)
    if (eligible(p)) s.floors.push_back({s.quick[std::size_t(p)], p});
  RankByFloors(
      s.floors, keep,
      [&](const TFloorEntry& e, std::int32_t bound) { return !Reaches(ctx, e.floor, bound); },
      [&](const int* photos, int count, std::int32_t bound, MatchCandidate* out) {
        ExactBatch(ctx, photos, count, bound, out, s);
      },
      s.best, s.found);
  return true;
}

void TMatcher::ForeseeCell(const TCellRef& ref, std::uint32_t start, std::size_t keep, TRankScratch& s,
                           TForeseenCell& made) const {
  made.searched = true;
  std::vector<TForeseen>& out = made.seen;
  // The scan from the cell's own start with a list of `keep` entries and
  // every readable photo eligible: every photo it takes in, with the
  // keep-th least difference after it. A photo it refuses differs at least
  // that much, so at the cell's turn a list of 100 that never has a worst
  // slot above that figure refuses it too (see ReplayForeseen).
  out.clear();
  made.ranked.clear();
  const int n = std::max(info_.PhotoCount, 0);
  const TLayerCell& cell = project_.Layer(ref.Layer).Cells.at(std::size_t(ref.Index));
  TCellContext& ctx = s.context;
  if (n == 0) return;
  const auto readable = [&](int p) {
    return std::size_t(p) >= info_.SkipReasons.size() || info_.SkipReasons[std::size_t(p)].empty();
  };
  // Most cells need no scan: the keep least differences ranked by floors,
  // when no two of them are equal, settle the list at the cell's turn (see
  // ListFromRanked).
  if (RankCell(ref.Layer, cell, readable, keep, s) &&
      std::adjacent_find(s.found.begin(), s.found.end(), [](const MatchCandidate& a, const MatchCandidate& b) {
        return a.Diff == b.Diff;
      }) == s.found.end()) {
    made.ranked = s.found;
    made.all = s.found.size() == s.floors.size();
    made.searched = false;
    return;
  }
  // Otherwise the scan; without floors (a block of no weight) every photo
  // is summed.
  const bool floors = s.floorsMade;
  std::vector<std::int32_t>& heap = s.best;  // the keep least differences, greatest on top
  heap.clear();
  const auto worst = [&] { return heap.size() == keep ? heap.front() : kNoDiff; };
  int batch[4];
  int inBatch = 0;
  // A batch is summed against the bound at its first photo; the bound only
  // falls, so a photo dropped there is refused later too.
  const auto flush = [&] {
    MatchCandidate found[4];
    ExactBatch(ctx, batch, inBatch, worst(), found, s);
    for (int j = 0; j < inBatch; ++j) {
      const MatchCandidate& c = found[j];
      if (c.Diff >= worst()) continue;
      if (heap.size() == keep) {
        std::pop_heap(heap.begin(), heap.end());
        heap.back() = c.Diff;
      } else {
        heap.push_back(c.Diff);
      }
      std::push_heap(heap.begin(), heap.end());
      out.push_back(TForeseen{c, worst()});
    }
    inBatch = 0;
  };
  for (int k = 0; k < n; ++k) {
    const int p = ScanPhoto(start, k, n);
    if (!readable(p) || (floors && Reaches(ctx, s.quick[std::size_t(p)], worst()))) continue;
    batch[inBatch++] = p;
    if (inBatch == 4) flush();
  }
  if (inBatch > 0) flush();
  // The list of 100 when every readable photo stays eligible, sorted, and
  // the photos it took in on the way: while they are all eligible at the
  // cell's turn, the scan there takes in the same photos into the same slots.
  ReplayForeseen(out, readable, made.list, &made.taken);
  SortCandidates(made.list, false);
  made.searched = false;
}

template <class Eligible>
bool TMatcher::ListFromRanked(const TForeseenCell& made, Eligible eligible, CandidateList& list) const {
  // The eligible photos of a list made with every readable photo eligible,
  // in its order: every photo left out of that list differs more than its
  // last. The first hundred are this cell's list unless a photo outside
  // them could tie with the hundredth, or fewer than a hundred are left
  // and the list did not hold every photo.
  const std::size_t k = std::size_t(kCandidateSlots);
  std::size_t count = 0;
  bool more = false;
  for (const MatchCandidate& c : made.ranked) {
    if (!eligible(c.PhotoIndex)) continue;
    if (count == k) {
      more = true;
      break;
    }
    list[count++] = c;
  }
  // No two differences of the list are equal, so none past the hundredth
  // equals it either.
  return more || count == k || made.all;
}

template <class Eligible>
bool TMatcher::ReplayForeseen(const std::vector<TForeseen>& seen, Eligible eligible, CandidateList& list,
                              std::vector<int>* taken) const {
  if (taken) taken->clear();
  list.fill(MatchCandidate{});
  TWorstSlot worstSlot(list);
  std::size_t worst = worstSlot.Slot();
  for (const TForeseen& e : seen) {
    if (e.candidate.Diff < list[worst].Diff && eligible(e.candidate.PhotoIndex)) {
      list[worst] = e.candidate;
      if (taken) taken->push_back(e.candidate.PhotoIndex);
      worstSlot.Changed(worst);
      worst = worstSlot.Slot();
    }
    // The photos up to the next one taken in differ at least worstAfter.
    if (list[worst].Diff > e.worstAfter) return false;
  }
  return true;
}

TMatcher::TListSource TMatcher::ListWithoutScan(int layer, int index, const TLayerCell& cell,
                                                std::uint32_t seed, CandidateList& list) {
  const int n = std::max(info_.PhotoCount, 0);
  const auto eligible = [&](int p) { return EligibleNow(p); };
  TListSource made;
  const TForeseenCell* seen = foresight_ ? TakeForeseen(TCellRef{layer, index}, seed) : nullptr;
  foreseenMade_ += seen ? 1 : 0;
  const bool byRank = seen && !seen->searched && !seen->ranked.empty();
  const bool byScan = seen && !seen->searched && seen->ranked.empty();
  if (byRank && ListFromRanked(*seen, eligible, list)) {
    made.ranked = true;
    ++foreseenServed_;
  } else if (byScan &&
             std::all_of(seen->taken.begin(), seen->taken.end(), [&](int p) { return eligible(p); })) {
    list = seen->list;
    made.ranked = true;
    ++foreseenServed_;
  } else if (byScan && ReplayForeseen(seen->seen, eligible, list)) {
    made.scanned = true;
    ++foreseenServed_;
  } else if (n > 0) {
    list.fill(MatchCandidate{});
    PrepareRanking(project_.MonochromeCells, OrientationsFor(project_.AllowHFlip, project_.AllowVFlip));
    made.ranked = RankCell(layer, cell, eligible, std::size_t(kCandidateSlots), rank_) &&
                  FitsWithoutTies(rank_.found);
    made.floors = !made.ranked && rank_.floorsMade;
    if (made.ranked) std::copy(rank_.found.begin(), rank_.found.end(), list.begin());
  }
  return made;
}

}  // namespace zb
