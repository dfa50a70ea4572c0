// SPDX-License-Identifier: GPL-3.0-or-later
// The candidate list of a cell: its slots, the tournament that keeps its
// worst slot at hand while a scan fills it, the ranking of photos by the
// floors of their differences, and the sort the list ends with.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zb {

struct MatchCandidate {
  std::int32_t Diff = 99999999;
  std::int32_t Flags = 0;  // byte 0 FlipV, byte 1 FlipH
  std::int32_t Angle = 0;
  std::int32_t PhotoIndex = -1;
  std::int32_t AvgShift = 0;
  std::int32_t MaxShift = 0;
  friend bool operator==(const MatchCandidate&, const MatchCandidate&) = default;
};

constexpr int kCandidateSlots = 100;
constexpr std::int32_t kNoDiff = 99999999;
using CandidateList = std::array<MatchCandidate, kCandidateSlots>;

// A photo with the floor of its difference from a cell.
struct TFloorEntry {
  float floor;
  int photo;
};


// Photo k of a scan that starts at `start` and wraps around after n - 1:
// (start + k) mod n, with a division only where the scan wraps.
inline int ScanPhoto(std::uint32_t start, int k, int n) {
  const std::uint32_t s = start + std::uint32_t(k);
  return int(s < std::uint32_t(n) ? s : s % std::uint32_t(n));
}

// The first slot with the greatest Diff of a candidate list, kept in a
// tournament over the slots (a tie goes to the lower slot), so that putting
// a candidate into a slot costs a walk up the tree instead of a pass over
// every slot. Finds the same slot as that pass.
class TWorstSlot {
 public:
  explicit TWorstSlot(const CandidateList& list) : list_(list) {
    for (int i = 0; i < kLeaves; ++i) tree_[std::size_t(kLeaves + i)] = std::int16_t(i);
    for (int n = kLeaves - 1; n >= 1; --n) tree_[std::size_t(n)] = Winner(2 * n, 2 * n + 1);
  }
  std::size_t Slot() const { return std::size_t(tree_[1]); }
  // After list[slot] changed.
  void Changed(std::size_t slot) {
    for (int n = (kLeaves + int(slot)) / 2; n >= 1; n /= 2) tree_[std::size_t(n)] = Winner(2 * n, 2 * n + 1);
  }

 private:
  static constexpr int kLeaves = 128;
  static_assert(kCandidateSlots <= kLeaves);
  std::int16_t Winner(int a, int b) const {
    const int sa = tree_[std::size_t(a)], sb = tree_[std::size_t(b)];
    if (sb >= kCandidateSlots) return std::int16_t(sa);
    if (sa >= kCandidateSlots) return std::int16_t(sb);
    const std::int32_t da = list_[std::size_t(sa)].Diff, db = list_[std::size_t(sb)].Diff;
    return std::int16_t(db > da || (db == da && sb < sa) ? sb : sa);
  }
  const CandidateList& list_;
  std::array<std::int16_t, 2 * kLeaves> tree_{};
};

// Every eligible photo whose difference from a cell is at most the
// keep-th least (every one when there are fewer), in `found`, best first,
// made without a pass in the scan's order: the `keep` photos with the least
// floors fill it, and of the others only those whose floor is below the
// keep-th best difference found so far have their blocks summed (four at a
// time); every photo left out has a greater difference.
//   below(entry, bound): false when the photo's floors show that its
//     difference reaches `bound`;
//   exact(photos, count, bound, out): sums the photos' blocks; out[j].Diff
//     is `bound` or more for a photo dropped on the way.
template <class Below, class Exact>
void RankByFloors(std::vector<TFloorEntry>& floors, std::size_t keep, Below below, Exact exact,
                  std::vector<std::int32_t>& best, std::vector<MatchCandidate>& found) {
  const std::size_t first = std::min(floors.size(), keep);
  if (first < floors.size())
    std::nth_element(floors.begin(), floors.begin() + std::ptrdiff_t(first), floors.end(),
                     [](const TFloorEntry& a, const TFloorEntry& b) { return a.floor < b.floor; });
  found.clear();
  best.resize(keep);  // a heap: the keep-th best difference on top
  std::size_t bestCount = 0;
  const auto bound = [&] { return bestCount == best.size() ? best[0] + 1 : kNoDiff; };
  int batch[4];
  int inBatch = 0;
  const auto flush = [&] {
    const std::int32_t b = bound();
    MatchCandidate out[4];
    exact(batch, inBatch, b, out);
    for (int j = 0; j < inBatch; ++j) {
      const MatchCandidate& c = out[j];
      if (c.Diff >= b) continue;
      found.push_back(c);
      if (bestCount < best.size()) {
        best[bestCount++] = c.Diff;
        std::push_heap(best.begin(), best.begin() + std::ptrdiff_t(bestCount));
      } else if (c.Diff < best[0]) {
        std::pop_heap(best.begin(), best.end());
        best.back() = c.Diff;
        std::push_heap(best.begin(), best.end());
      }
    }
    inBatch = 0;
  };
  for (const TFloorEntry& e : floors) {
    if (!below(e, bound())) continue;
    batch[inBatch++] = e.photo;
    if (inBatch == 4) flush();
  }
  if (inBatch > 0) flush();
  const std::int32_t last = bestCount == best.size() ? best[0] : kNoDiff - 1;
  std::erase_if(found, [&](const MatchCandidate& c) { return c.Diff > last; });
  std::sort(found.begin(), found.end(),
            [](const MatchCandidate& a, const MatchCandidate& b) { return a.Diff < b.Diff; });
}

// Selection sort: the first smallest slot at or after each position. Where
// no two differences are equal any sort gives that order.
void SortCandidates(CandidateList& list, bool plain);
// A list ranked by floors is the one the scan would end with when it fits
// the candidate list and holds no two equal differences. With them, the
// order in the list depends on the slots the scan put them in, and the scan
// is run instead.
bool FitsWithoutTies(const std::vector<MatchCandidate>& found);

}  // namespace zb
