// SPDX-License-Identifier: GPL-3.0-or-later
#include "candidate_list.h"

namespace zb {

void SortCandidates(CandidateList& list, bool plain) {
  if (!plain) {
    // Sorts a copy, so that on a tie the selection sort below still starts from the original
    // slots.
    CandidateList sorted = list;
    std::sort(sorted.begin(), sorted.end(),
              [](const MatchCandidate& a, const MatchCandidate& b) { return a.Diff < b.Diff; });
    // Two or more unfilled slots tie as well, since they share the default Diff.
    if (std::adjacent_find(sorted.begin(), sorted.end(), [](const MatchCandidate& a, const MatchCandidate& b) {
          return a.Diff == b.Diff;
        }) == sorted.end()) {
      list = sorted;
      return;
    }
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::size_t smallest = i;
    for (std::size_t j = i + 1; j < list.size(); ++j)
      if (list[j].Diff < list[smallest].Diff) smallest = j;
    // The swap can reorder equals: A5, B5, C3 becomes C3, B5, A5.
    if (smallest != i) std::swap(list[i], list[smallest]);
  }
}

// Needs `found` sorted by Diff, as only neighbours are compared; an empty list passes.
bool FitsWithoutTies(const std::vector<MatchCandidate>& found) {
  if (found.size() > std::size_t(kCandidateSlots)) return false;
  for (std::size_t k = 1; k < found.size(); ++k)
    if (found[k].Diff == found[k - 1].Diff) return false;
  return true;
}

}  // namespace zb
