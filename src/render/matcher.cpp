// SPDX-License-Identifier: GPL-3.0-or-later
#include "matcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/parallel.h"
#include "render/block_scan.h"

namespace zb {

TMatcher::TMatcher(TzbProject07& project, TLibInfo& info, const TMaskShapes& shapes,
                   TRandom& random)
    : project_(project), info_(info), shapes_(shapes), random_(random) {}

const TBlocks& TMatcher::PhotoBlocks(int photo) {
  const std::int64_t n = std::max(info_.PhotoCount, 0);
  if (photoBlocks_.size() != std::size_t(n)) {
    photoBlocks_.clear();
    photoBlocks_.resize(std::size_t(n));  // every entry is written below
    try {
      ParallelFor(n, kTableGrain, [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t p = begin; p < end; ++p) photoBlocks_[std::size_t(p)] = Unpack(info_.Signature(int(p)));
      });
    } catch (...) {
      photoBlocks_.clear();  // made again at the next call
      throw;
    }
  }
  return photoBlocks_[std::size_t(photo)];
}

const TPhotoLanes* TMatcher::PhotoLanes(bool mono) {
  const std::size_t n = std::size_t(std::max(info_.PhotoCount, 0));
  if (photoLanes_.size() != n || lanesMono_ != mono) {
    if (n > 0) PhotoBlocks(0);
    photoLanes_.clear();
    photoLanes_.resize(n);  // every lane is written below
    ParallelFor(std::int64_t(n), kTableGrain, [&](std::int64_t begin, std::int64_t end) {
      for (std::size_t p = std::size_t(begin); p < std::size_t(end); ++p) {
        const TBlocks& b = photoBlocks_[p];
        for (int r = 0; r < 8; ++r)
          for (int c = 0; c < 8; ++c) {
            const int from[4] = {8 * r + c, 8 * r + 7 - c, 8 * (7 - r) + c, 8 * (7 - r) + 7 - c};
            for (int ch = 0; ch < 3; ++ch)
              for (int o = 0; o < 4; ++o) {
                const std::size_t f = std::size_t(from[o]);
                photoLanes_[p].v[8 * r + c][ch][o] =
                    std::int16_t(mono ? b.y[f] : b.bgr[f][std::size_t(ch)]);
              }
          }
      }
    });
    lanesMono_ = mono;
  }
  return photoLanes_.data();
}

const TPhotoLanes* TMatcher::PhotoGroups(bool mono) {
  const std::size_t n = std::size_t(std::max(info_.PhotoCount, 0));
  const std::size_t groups = (n + 3) / 4;
  if (photoGroups_.size() != groups || groupsMono_ != mono || groupDiff_.size() != groups * 4) {
    if (n > 0) PhotoBlocks(0);
    photoGroups_.assign(groups, TPhotoLanes{});
    // By groups: the four photos of a group are written by one thread.
    ParallelFor(std::int64_t(groups), kTableGrain / 4, [&](std::int64_t begin, std::int64_t end) {
      for (std::size_t p = std::size_t(begin) * 4; p < std::min(n, std::size_t(end) * 4); ++p) {
        const TBlocks& b = photoBlocks_[p];
        for (std::size_t q = 0; q < 64; ++q)
          for (std::size_t ch = 0; ch < 3; ++ch)
            photoGroups_[p / 4].v[q][ch][p % 4] = std::int16_t(mono ? b.y[q] : b.bgr[q][ch]);
      }
    });
    groupsMono_ = mono;
    groupDiff_.assign(groups * 4, -1);
    groupStamp_.assign(groups, 0);
    stamp_ = 0;
  }
  return photoGroups_.data();
}

void TMatcher::StartTracking() {
  // Buckets about as wide as the repeat radius of a base cell, so a search
  // looks at a few buckets around the cell.
  const std::int64_t w = project_.CellWidth, h = project_.CellHeight;
  const std::int64_t limit = std::int64_t(std::max(project_.MinRepeatRadius, 0)) * (w * w + h * h);
  const std::int64_t side = std::max<std::int64_t>({std::int64_t(std::sqrt(double(limit))), w, h, 1});
  placed_ = TPlacedCells(side);
  for (int k = 1; k <= kLayerCount; ++k) {
    const TZBLayer& l = project_.Layer(k);
    if (!LayerInUse(l)) continue;
    for (int i = 0; i < l.CellCount; ++i)
      if (l.Cells[std::size_t(i)].Placed) placed_.Add({CentreX(l.Cells[std::size_t(i)].Rect),
                                                       CentreY(l.Cells[std::size_t(i)].Rect), k, i});
  }
  tracking_ = true;
}

void TMatcher::StopTracking() {
  tracking_ = false;
  placed_.Clear();
}

void TMatcher::Track(int layer, int index) {
  if (!tracking_) return;
  const TRect& r = project_.Layer(layer).Cells[std::size_t(index)].Rect;
  placed_.Add({CentreX(r), CentreY(r), layer, index});
}

std::int64_t TMatcher::TotalCells() const {
  std::int64_t n = 0;
  for (const TZBLayer& l : project_.Layers)
    if (LayerInUse(l)) n += l.CellCount;
  return n;
}

std::int64_t TMatcher::PlacedCells() const {
  std::int64_t n = 0;
  for (const TZBLayer& l : project_.Layers)
    if (LayerInUse(l))
      for (const TLayerCell& c : l.Cells) n += c.Placed ? 1 : 0;
  return n;
}

std::int64_t TMatcher::OpenCells() const {
  std::int64_t n = 0;
  for (const TZBLayer& l : project_.Layers)
    if (LayerInUse(l))
      for (const TLayerCell& c : l.Cells) n += (!c.Placed && c.Priority == 1) ? 1 : 0;
  return n;
}

TCellRef TMatcher::CellAt(std::int64_t g) const {
  std::int64_t before = 0;
  for (int k = 1; k <= kLayerCount; ++k) {
    const TZBLayer& l = project_.Layer(k);
    if (!LayerInUse(l)) continue;
    if (g < before + l.CellCount) return TCellRef{k, int(g - before)};
    before += l.CellCount;
  }
  return TCellRef{};
}

void TMatcher::BuildRepeatExclusion(const TLayerCell& cell) {
  // Only the entries the last exclusion cleared need setting back.
  const std::size_t room = std::max<std::size_t>(65536, std::size_t(std::max(info_.PhotoCount, 0)));
  if (allowed_.size() != room) {
    allowed_.assign(room, 1);
  } else {
    for (int p : excluded_) allowed_[std::size_t(p)] = 1;
  }
  excluded_.clear();
  const auto excludePhoto = [&](std::size_t p) {
    std::uint8_t& a = allowed_[p];
    if (a) excluded_.push_back(int(p));
    a = 0;
  };
  const auto exclude = [&](const TLayerCell& other) {
    if (!other.Placed || other.PhotoIndex < 0 || std::size_t(other.PhotoIndex) >= allowed_.size())
      return;
    excludePhoto(std::size_t(other.PhotoIndex));
  };
  // A photo that could not be read is never a candidate.
  for (std::size_t i = 0; i < info_.SkipReasons.size() && i < allowed_.size(); ++i)
    if (!info_.SkipReasons[i].empty()) excludePhoto(i);
  const std::int64_t w = cell.Rect.Width(), h = cell.Rect.Height();
  const std::int64_t limit = std::int64_t(project_.MinRepeatRadius) * (w * w + h * h);
  const std::int64_t cx = CentreX(cell.Rect), cy = CentreY(cell.Rect);
  if (tracking_ && !Plain) {
    placed_.ForEachWithin(cx, cy, limit, [&](const TPlacedCells::Entry& e) {
      exclude(project_.Layer(e.Layer).Cells[std::size_t(e.Index)]);
    });
    return;
  }
  for (const TZBLayer& l : project_.Layers) {
    if (!LayerInUse(l)) continue;
    for (const TLayerCell& other : l.Cells) {
      const std::int64_t dx = CentreX(other.Rect) - cx, dy = CentreY(other.Rect) - cy;
      if (double(dx * dx + dy * dy) <= double(limit)) exclude(other);
    }
  }
}

// One cell's scan in the photos' order, from `start` round to it again:
// the list it fills, with its worst slot, and the cell as the scan sees it.
struct TMatcher::TCellScan {
  TMatcher& m;
  CandidateList& list;
  const TBlocks& target;
  const LuminanceProfile& weights;
  bool mono, allowH, allowV;
  int orientations;
  int n;
  std::uint32_t start;
  bool floors;  // m.rank_ holds the floors of every photo's difference from the cell
  TWorstSlot worstSlot{list};
  std::size_t worst = 0;  // the first slot with the greatest Diff

  bool Eligible(int p) const { return m.EligibleNow(p); }
  // A photo whose floor reaches the worst slot cannot get into the list.
  bool Refused(int p, std::int32_t bound) const {
    return floors && Reaches(m.rank_.context, m.rank_.quick[std::size_t(p)], bound);
  }
  std::array<int, 3> ShiftOf(int p) {
    return CurveShift(AverageOffsets(m.PhotoBlocks(p), target, mono), m.project_.EnhanceCurve);
  }
  // Puts a photo with its orientation result into the list when it beats the
  // worst slot.
  void Offer(int p, const MatchResult& r) {
    if (r.Diff >= list[worst].Diff) return;
    list[worst] = m.CandidateOf(p, r, target, mono);
    if (m.Plain) {
      worst = 0;
      for (std::size_t s = 1; s < list.size(); ++s)
        if (list[s].Diff > list[worst].Diff) worst = s;
    } else {
      worstSlot.Changed(worst);
      worst = worstSlot.Slot();
    }
  }

  // The plain definition: every eligible photo's blocks summed to the end.
  void ScanPlain() {
    for (int k = 0; k < n; ++k) {
      const int p = int((start + std::uint32_t(k)) % std::uint32_t(n));
      if (!Eligible(p)) continue;
      Offer(p, Weighted(m.PhotoBlocks(p), target, m.project_.EnhanceCurve, weights, mono, allowH, allowV));
    }
  }

  // The vector scans below drop a photo early once its running sums show it
  // cannot beat the worst slot as it stood when its sums began; the list
  // only improves, so a dropped photo would have been refused anyway.

  // Without flips, four photos go through the vector unit side by side:
  // the group of each photo is scanned when the scan first reaches it,
  // against the worst slot at that moment.
  void ScanGroups() {
    const TCellLanes cellLanes = CellLanesOf(target, weights);
    const TPhotoLanes* groups = m.PhotoGroups(mono);
    if (++m.stamp_ == 0) {
      std::fill(m.groupStamp_.begin(), m.groupStamp_.end(), 0u);
      m.stamp_ = 1;
    }
    for (int k = 0; k < n; ++k) {
      const int p = ScanPhoto(start, k, n);
      if (!Eligible(p)) continue;
      const std::size_t g = std::size_t(p) / 4;
      if (m.groupStamp_[g] != m.stamp_) {
        m.groupStamp_[g] = m.stamp_;
        std::int32_t shift[3][4] = {}, out[4];
        int want = 0;
        for (int j = 0; j < 4; ++j) {
          const int photo = int(4 * g) + j;
          if (photo >= n || !Eligible(photo) || Refused(photo, list[worst].Diff)) continue;
          want |= 1 << j;
          const std::array<int, 3> sh = ShiftOf(photo);
          for (int ch = 0; ch < 3; ++ch) shift[ch][j] = sh[std::size_t(ch)];
        }
        const int alive = want ? ScanGroup(groups[g], shift, cellLanes, want, list[worst].Diff, out) : 0;
        for (int j = 0; j < 4; ++j) m.groupDiff_[4 * g + std::size_t(j)] = alive & (1 << j) ? out[j] : -1;
      }
      const std::int32_t d = m.groupDiff_[std::size_t(p)];
      if (d >= 0) Offer(p, MatchResult{d, 0, 0});
    }
  }

  // With flips, the photos two at a time, every allowed orientation at once.
  void ScanPairs() {
    const TCellLanes cellLanes = CellLanesOf(target, weights);
    const TPhotoLanes* lanes = m.PhotoLanes(mono);
    int pending = -1;
    for (int k = 0; k <= n; ++k) {
      int p = -1;
      if (k < n) {
        p = ScanPhoto(start, k, n);
        if (!Eligible(p) || Refused(p, list[worst].Diff)) continue;
      }
      if (p >= 0 && pending < 0) {
        pending = p;
        continue;
      }
      if (pending < 0) break;
      std::int32_t da[4], db[4];
      const std::int32_t bound = list[worst].Diff;
      if (p < 0) {
        if (ScanBlocks(lanes[pending], ShiftOf(pending), cellLanes, orientations, bound, da))
          Offer(pending, ChooseOrientation(da, allowH, allowV));
        break;
      }
      const int alive = ScanBlocksPair(lanes[pending], ShiftOf(pending), lanes[p], ShiftOf(p),
                                       cellLanes, orientations, bound, da, db);
      if (alive & 1) Offer(pending, ChooseOrientation(da, allowH, allowV));
      if (alive & 2) Offer(p, ChooseOrientation(db, allowH, allowV));
      pending = -1;
    }
  }
};

int TMatcher::FilterCandidates(TLayerCell& cell, CandidateList& list) const {
  // The colour filters never touch the best candidate.
  for (std::size_t s = 1; s < list.size(); ++s)
    if (list[s].MaxShift > project_.MaxSingleColorDiff) list[s].PhotoIndex = -1;
  for (std::size_t s = 1; s < list.size(); ++s)
    if (list[s].AvgShift > project_.MaxAvgColorDiff) list[s].PhotoIndex = -1;
  cell.FilteredCandidateCount = std::int32_t(
      std::count_if(list.begin(), list.end(), [](const MatchCandidate& c) { return c.PhotoIndex >= 0; }));
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (list[i].PhotoIndex >= 0) continue;
    for (std::size_t j = i + 1; j < list.size(); ++j)
      if (list[j].PhotoIndex >= 0) {
        std::swap(list[i], list[j]);
        break;
      }
  }
  // In double: any stored limit squared times 192 fits, and up to far
  // beyond every possible difference the comparison is exact.
  const double shape = double(project_.MaxShapeDiff) * double(project_.MaxShapeDiff) * 192.0;
  for (std::size_t s = 1; s < list.size(); ++s)
    if (double(list[s].Diff) > shape) list[s].PhotoIndex = -1;
  return int(std::count_if(list.begin(), list.end(),
                           [](const MatchCandidate& c) { return c.PhotoIndex >= 0; }));
}

int TMatcher::ChooseCandidates(int layer, int index, CandidateList& list) {
  TLayerCell& cell = project_.Layer(layer).Cells.at(std::size_t(index));
  BuildRepeatExclusion(cell);
  const int n = std::max(info_.PhotoCount, 0);
  cell.AllowedPhotoCount =
      std::int32_t(std::count(allowed_.begin(), allowed_.begin() + n, std::uint8_t(1)));
  const std::uint32_t seed = random_.SeedValue();
  const std::uint32_t start = random_.Random(std::uint32_t(n));
  list.fill(MatchCandidate{});

  const bool mono = project_.MonochromeCells, allowH = project_.AllowHFlip,
             allowV = project_.AllowVFlip;
  const TBlocks target = Unpack(cell.Signature);
  const LuminanceProfile& weights = shapes_[std::size_t(std::clamp(layer, 1, 6) - 1)];
  const int orientations = OrientationsFor(allowH, allowV);
  // ranked: the list was made from the floors, in order; scanned: it is the
  // one the scan ends with, slot for slot; floors: rank_ holds the floors of
  // every photo's difference from the cell.
  const TListSource made = Plain ? TListSource{} : ListWithoutScan(layer, index, cell, seed, list);
  TCellScan scan{*this, list, target, weights, mono, allowH, allowV, orientations, n, start, made.floors};
  if (Plain)
    scan.ScanPlain();
  else if (!made.ranked && !made.scanned && orientations == kOrient0)
    scan.ScanGroups();
  else if (!made.ranked && !made.scanned)
    scan.ScanPairs();

  if (!made.ranked) SortCandidates(list, Plain);
  return FilterCandidates(cell, list);
}

std::pair<int, int> TMatcher::PickPhoto(int layer, int index) {
  CandidateList list;
  const int count = ChooseCandidates(layer, index, list);
  if (count <= 0) return {-1, -1};
  const int j = int(random_.Random(std::uint32_t(std::max(std::min(count, project_.RandomLevel), 0))));
  return {list[std::size_t(j)].PhotoIndex, count};
}

int TMatcher::AssignCellPhoto(int layer, int index) {
  const auto [photo, count] = PickPhoto(layer, index);
  TLayerCell& cell = project_.Layer(layer).Cells.at(std::size_t(index));
  cell.PhotoIndex = photo;
  if (photo < 0) return count;
  if (!cell.Placed) Track(layer, index);
  cell.Placed = 1;
  cell.RotationAngle = 0;
  cell.CandidateCount = count;
  info_.UseCount(photo) += 1;
  const bool mono = project_.MonochromeCells;
  const TBlocks p = Unpack(info_.Signature(photo)), c = Unpack(cell.Signature);
  const std::array<int, 3> offset = AverageOffsets(p, c, mono);
  cell.ColorOffsetB = offset[0];
  cell.ColorOffsetG = offset[1];
  cell.ColorOffsetR = offset[2];
  const std::array<int, 3> shift = CurveShift(offset, project_.EnhanceCurve);
  cell.ShiftB = shift[0];
  cell.ShiftG = shift[1];
  cell.ShiftR = shift[2];
  const MatchResult r = Weighted(p, c, project_.EnhanceCurve,
                                 shapes_[std::size_t(std::clamp(layer, 1, 6) - 1)], mono,
                                 project_.AllowHFlip, project_.AllowVFlip);
  cell.MatchDiff = r.Diff;
  cell.FlipV = r.FlipV;
  cell.FlipH = r.FlipH;
  cell.FinalDiff = OrientedDifference(info_.Signature(photo), cell.Signature, r.FlipV, r.FlipH, mono).Diff;
  return count;
}

TCellRef TMatcher::BestCellForPhoto(int photo) {
  const std::int64_t total = TotalCells();
  const std::int64_t start = random_.Random(std::uint32_t(total));
  const TBlocks& p = PhotoBlocks(photo);
  const bool mono = project_.MonochromeCells;
  const bool allowH = project_.AllowHFlip, allowV = project_.AllowVFlip;
  std::int32_t best = kNoDiff;
  std::int64_t bestIndex = 0;
  if (Plain) {
    for (std::int64_t k = 0; k < total; ++k) {
      const std::int64_t g = (start + k) % total;
      const TLayerCell& cell = Cell(CellAt(g));
      if (cell.Placed) continue;
      const std::int32_t d = Flip(p, Unpack(cell.Signature), 0, mono, allowH, allowV).Diff;
      if (d < best) best = d, bestIndex = g;
    }
    return CellAt(bestIndex);
  }
  // The same walk, with two shortcuts that never skip a cell that could be
  // strictly better than the best so far. Flips only reorder the photo's
  // blocks, so for every orientation the squared errors of a channel add up
  // to at least (photo's block sum - cell's block sum)^2 / 64; and the
  // block sums stop as soon as every orientation has reached the best.
  if (cellSums_.size() != std::size_t(total)) {
    cellSums_.resize(std::size_t(total));
    for (std::int64_t g = 0; g < total; ++g) {
      const ColorSignature& sig = Cell(CellAt(g)).Signature;
      std::array<std::int32_t, 3> sum{};
      for (int q = 0; q < 64; ++q) {
        sum[0] += PackedB(sig[22 + q]);
        sum[1] += PackedG(sig[22 + q]);
        sum[2] += PackedR(sig[22 + q]);
      }
      cellSums_[std::size_t(g)] = sum;
    }
  }
  std::array<std::int64_t, 3> photoSum{};
  for (std::size_t q = 0; q < 64; ++q)
    for (std::size_t ch = 0; ch < 3; ++ch) photoSum[ch] += mono ? p.y[q] : p.bgr[q][ch];
  const TPhotoLanes& lanes = PhotoLanes(mono)[photo];
  const int orientations = OrientationsFor(allowH, allowV);
  TCellLanes target;
  target.weight.fill(1.0);
  // Walk the cells from `start` to the end and then from 0, without a
  // division per cell.
  for (std::int64_t g = start, k = 0; k < total; ++k, g = g + 1 == total ? 0 : g + 1) {
    const TCellRef ref = CellAt(g);
    const TLayerCell& cell = Cell(ref);
    if (cell.Placed) continue;
    const std::array<std::int32_t, 3>& c = cellSums_[std::size_t(g)];
    std::int64_t bound = 0;
    for (std::size_t ch = 0; ch < 3; ++ch) bound += (photoSum[ch] - c[ch]) * (photoSum[ch] - c[ch]);
    if (bound / 64 >= best) continue;
    target.target = Unpack(cell.Signature).bgr;
    std::int32_t d[4];
    if (!ScanBlocks(lanes, {0, 0, 0}, target, orientations, best, d)) continue;
    const std::int32_t diff = ChooseOrientation(d, allowH, allowV).Diff;
    if (diff < best) best = diff, bestIndex = g;
  }
  return CellAt(bestIndex);
}

void TMatcher::PlacePhoto(int photo, TBitmap32& mainImage) {
  if (!info_.Usable(photo)) return;
  const TCellRef ref = BestCellForPhoto(photo);
  TLayerCell& cell = Cell(ref);
  cell.PhotoIndex = photo;
  if (!cell.Placed) Track(ref.Layer, ref.Index);
  cell.Placed = 1;
  const ColorSignature s =
      RegionSignature(cell.Rect, mainImage, project_.MosaicWidth, project_.MosaicHeight);
  const bool mono = project_.MonochromeCells;
  const TBlocks p = Unpack(info_.Signature(photo)), region = Unpack(s);
  const std::array<int, 3> offset = AverageOffsets(p, region, mono);
  cell.ShiftB = offset[0];
  cell.ShiftG = offset[1];
  cell.ShiftR = offset[2];
  const MatchResult r =
      Flip(p, region, project_.ColorEnhance, mono, project_.AllowHFlip, project_.AllowVFlip);
  cell.FlipV = r.FlipV;
  cell.FlipH = r.FlipH;
  info_.UseCount(photo) += 1;
}

}  // namespace zb
