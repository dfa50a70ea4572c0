// SPDX-License-Identifier: GPL-3.0-or-later
// Cell matching: which photos a cell may take under the repeat rules, the
// ranked candidate list with its colour and shape filters, and the random
// pick among the best. How well a photo's colour signature fits a cell's is
// in match_kernels, the list's own workings in candidate_list.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "library/color_index.h"
#include "library/signature.h"
#include "model/mask_catalogue.h"
#include "model/project.h"
#include "render/block_scan.h"
#include "render/candidate_list.h"
#include "render/match_kernels.h"
#include "render/placed_cells.h"
#include "render/random.h"

namespace zb {

// A cell by layer number 1..7 and index in that layer.
struct TCellRef {
  int Layer = 0;
  int Index = 0;
  friend bool operator==(const TCellRef&, const TCellRef&) = default;
};

// The matching state of one render or cell tool: the project with its
// layers, the colour index, the mask shapes and the generator.
class TMatcher {
 public:
  TMatcher(TzbProject07& project, TLibInfo& info, const TMaskShapes& shapes, TRandom& random);
  ~TMatcher();

  // The plain definitions throughout: a walk over every cell for the repeat
  // radius and the block differences of every photo summed to the end. The
  // results are the same either way; tests compare the two.
  bool Plain = false;

  // While tracking, the matcher keeps the placed cells in a spatial index
  // and finds those within the repeat radius of a cell from it. Cells may
  // then be placed only through AssignCellPhoto and PlacePhoto. The render
  // procedures track for their duration; a single cell tool need not.
  void StartTracking();
  void StopTracking();

  // Global cell index over the enabled layers, layer 1 first.
  std::int64_t TotalCells() const;
  std::int64_t PlacedCells() const;
  std::int64_t OpenCells() const;
  TCellRef CellAt(std::int64_t g) const;
  TLayerCell& Cell(const TCellRef& c) { return project_.Layer(c.Layer).Cells[std::size_t(c.Index)]; }
  TRandom& Random() { return random_; }
  static bool LayerInUse(const TZBLayer& layer) { return layer.Enabled && layer.CellCount > 0; }

  // Photos a cell may take: 1 unless a placed cell whose centre lies within
  // the repeat radius shows the photo.
  void BuildRepeatExclusion(const TLayerCell& cell);
  const std::vector<std::uint8_t>& PhotoAllowed() const { return allowed_; }
  bool RepeatLimitOk(int photo) const {
    return !project_.LimitRepeat ||
           std::int64_t(info_.UseCount(photo)) + 1 <= std::int64_t(project_.MaxRepeatTimes);
  }

  // The ranked candidates of a cell; returns how many are valid.
  int ChooseCandidates(int layer, int index, CandidateList& list);
  // Candidate lists made ahead on other threads (`threads` in all with this
  // one, 0: ThreadCount(); with one thread nothing is made ahead) for the
  // cells of `order`, the order in which a procedure expects to ask for
  // them; seeds[j] is the generator's seed when cell j draws the start of
  // its scan. What is made ahead is the scan from that start with every
  // readable photo eligible and a longer list (room for the photos the
  // repeat rules may take out): every photo that list takes in, with the
  // worst difference it holds after it. At the cell's turn the photos
  // eligible then are put through the candidate list in that order; when
  // its worst slot never stays above the longer list's, no photo left out
  // could have got in, and the list is the scan's own, slot for slot (ties
  // included). Otherwise the cell is searched as usual, so the lists are the
  // same either way. The first cell asked for out of the foreseen order
  // ends the foresight.
  void Foresee(std::vector<TCellRef> order, std::vector<std::uint32_t> seeds, int threads = 0);
  void StopForeseeing();
  // In this matcher's life: how many cells found a list made ahead at their
  // turn (the other threads had got to them), and how many of those it
  // served.
  std::int64_t ForeseenServed() const { return foreseenServed_; }
  std::int64_t ForeseenMade() const { return foreseenMade_; }
  // (photo, valid count); (-1, -1) when there is no candidate.
  std::pair<int, int> PickPhoto(int layer, int index);
  // Chooses and stores the photo of one cell; returns the valid count.
  int AssignCellPhoto(int layer, int index);
  // The free cell whose signature the photo fits best, without colour shift.
  TCellRef BestCellForPhoto(int photo);
  // Puts the photo into its best free cell; `mainImage` gives the fresh
  // signature of the cell's area.
  void PlacePhoto(int photo, TBitmap32& mainImage);

 private:
  TzbProject07& project_;
  TLibInfo& info_;
  const TMaskShapes& shapes_;
  TRandom& random_;
  std::vector<std::uint8_t> allowed_;
  std::vector<int> excluded_;  // entries of allowed_ set to 0 by the last exclusion
  bool tracking_ = false;
  TPlacedCells placed_;
  void Track(int layer, int index);
  // The photos' signatures split into channels, made once per matcher: the
  // candidate scan compares every photo with every cell.
  const TBlocks& PhotoBlocks(int photo);
  // Photos per piece of the tables made from every photo's signature, which
  // are made on all cores.
  static constexpr std::int64_t kTableGrain = 2048;
  TTableVector<TBlocks> photoBlocks_;
  const TPhotoLanes* PhotoLanes(bool mono);
  // The B, G, R sums of each cell's 64 blocks by global index, made at the
  // first search for a photo's best cell (signatures do not change while a
  // matcher lives).
  std::vector<std::array<std::int32_t, 3>> cellSums_;
  TTableVector<TPhotoLanes> photoLanes_;
  bool lanesMono_ = false;
  // The same blocks four photos to a group (photos 4g .. 4g + 3 side by
  // side), for scans without flips; and the differences of the groups
  // scanned for the current cell (-1 for a dropped photo).
  const TPhotoLanes* PhotoGroups(bool mono);
  std::vector<TPhotoLanes> photoGroups_;
  // Each photo's blocks in brief, side by side, and in block order, for
  // floors of its differences from the cells and their exact sums; and the
  // scratch of the ranking by floors.
  void PrepareBriefs(bool mono);
  TPhotoBriefs briefs_;
  TTableVector<std::array<std::int16_t, 192>> plain_;
  bool briefsMono_ = false;
  std::array<std::int32_t, 511> shiftTable_{};  // by photo average - cell average + 255
  TCurveTable shiftCurve_{};
  bool shiftTableMade_ = false;
  // A cell as the ranking sees it.
  struct TCellContext {
    TBlocks target;
    TCellLanes lanes;
    int orientations = 0;
    double leastWeight = 0;
    bool mono = false, allowH = false, allowV = false;
  };
  struct TRankScratch {
    std::vector<float> quick;  // the floor of every photo's difference from the cell
    bool floorsMade = false;
    TCellContext context;
    TPhotoLanes gathered;
    std::vector<TFloorEntry> floors;
    std::vector<std::int32_t> best;
    std::vector<MatchCandidate> found;
  };
  TRankScratch rank_;
  // Makes the tables RankCell reads; RankCell itself changes nothing but the
  // scratch, so threads may rank cells side by side.
  void PrepareRanking(bool mono, int orientations);
  // The cell's context and the floors of every photo's difference from it
  // in s.quick; false when the mask gives a block no weight (no floors).
  bool CellFloors(int layer, const TLayerCell& cell, TCellContext& ctx, TRankScratch& s) const;
  std::array<int, 3> RankShift(const TCellContext& ctx, int photo) const;
  // The exact differences of up to four photos, summed against `bound`:
  // out[j].Diff is `bound` or more for a photo dropped on the way.
  void ExactBatch(const TCellContext& ctx, const int* photos, int count, std::int32_t bound,
                  MatchCandidate* out, TRankScratch& s) const;
  // The floor shows that the difference reaches `bound`.
  static bool Reaches(const TCellContext& ctx, float floor, std::int32_t bound);
  // The eligible photos whose differences from the cell are at most the
  // keep-th least, ranked by the floors of their differences, best first, in
  // s.found (s.floors holds one entry per eligible photo); false when the
  // mask gives blocks no weight and the cell must be searched in scan order.
  template <class Eligible>
  bool RankCell(int layer, const TLayerCell& cell, Eligible eligible, std::size_t keep,
                TRankScratch& s) const;
  MatchCandidate CandidateOf(int photo, const MatchResult& r, const TBlocks& target, bool mono) const;
  static TCellLanes CellLanesOf(const TBlocks& target, const LuminanceProfile& weights);
  // A photo the scan made ahead took in, and the keep-th least difference
  // after it.
  struct TForeseen {
    MatchCandidate candidate;
    std::int32_t worstAfter = 0;
  };
  // What is made ahead for one cell: the longer scan's intake, the list of
  // 100 with every readable photo eligible (sorted) and the photos that list
  // took in on the way; `searched`: nothing made, the cell is searched at
  // its turn.
  // Or, where the keep least differences are all different, those ranked
  // (`ranked`, `all`: they are every readable photo) and no scan.
  struct TForeseenCell {
    bool searched = true;
    std::vector<MatchCandidate> ranked;
    bool all = false;
    std::vector<TForeseen> seen;
    std::vector<int> taken;
    CandidateList list;
  };
  void ForeseeCell(const TCellRef& ref, std::uint32_t start, std::size_t keep, TRankScratch& s,
                   TForeseenCell& made) const;
  // The candidate list the scan ends with, from what was made ahead and the
  // photos eligible now, slot for slot; false when a photo left out could
  // have got in. `taken` gets the photos the list took in on the way.
  // The list from a ranking made ahead, in order; false when it cannot tell.
  template <class Eligible>
  bool ListFromRanked(const TForeseenCell& made, Eligible eligible, CandidateList& list) const;
  template <class Eligible>
  bool ReplayForeseen(const std::vector<TForeseen>& seen, Eligible eligible, CandidateList& list,
                      std::vector<int>* taken = nullptr) const;
  struct TForesight;
  std::shared_ptr<TForesight> foresight_;  // its end is in foresight.cpp
  std::int64_t foreseenServed_ = 0, foreseenMade_ = 0;
  // ChooseCandidates in steps: the list from what was made ahead or from the
  // ranking by floors where they settle it, else a scan (the plain one, or
  // the vector scan of four photos side by side without flips or of two at
  // a time with them); then the filters, which return the valid count.
  struct TListSource {
    bool ranked = false, scanned = false, floors = false;
  };
  bool EligibleNow(int photo) const { return allowed_[std::size_t(photo)] && RepeatLimitOk(photo); }
  TListSource ListWithoutScan(int layer, int index, const TLayerCell& cell, std::uint32_t seed,
                              CandidateList& list);
  struct TCellScan;
  int FilterCandidates(TLayerCell& cell, CandidateList& list) const;
  // What was made ahead for the cell, asked for with the generator's seed
  // before its start; null when nothing serves it.
  const TForeseenCell* TakeForeseen(const TCellRef& ref, std::uint32_t seed);
  bool groupsMono_ = false;
  std::vector<std::int32_t> groupDiff_;
  std::vector<std::uint32_t> groupStamp_;
  std::uint32_t stamp_ = 0;
};

// Inline: the scans and the ranking call it for every photo they take in.
inline MatchCandidate TMatcher::CandidateOf(int p, const MatchResult& r, const TBlocks& target, bool mono) const {
  // The mean and the greatest of the photo's colour differences from the cell.
  const TBlocks& photo = photoBlocks_[std::size_t(p)];
  int sum = 0, most = 0;
  for (std::size_t ch = 0; ch < 3; ++ch) {
    const int d = std::abs((mono ? target.avgY : target.avg[ch]) - photo.avg[ch]);
    sum += d;
    most = std::max(most, d);
  }
  return MatchCandidate{r.Diff, r.FlipV | (r.FlipH << 8), 0, p, std::clamp(sum / 3, 0, 255),
                        std::clamp(most, 0, 255)};
}

}  // namespace zb
