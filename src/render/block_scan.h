// SPDX-License-Identifier: GPL-3.0-or-later
// The hot loop of the candidate scan (vector code where the processor has
// AVX2, the same loop in plain code elsewhere): the weighted block differences of many
// photos against one cell, four orientations at once in vector registers,
// with a running lower bound that drops a photo as soon as it cannot beat the
// worst slot of the candidate list. Every sum is formed exactly as in the
// plain definition (the same additions in the same order, in double
// precision), so the differences are bit for bit those of the plain loop.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zb {

// A photo's 8 x 8 blocks laid out for the scan: for block q of the cell and
// channel ch (B, G, R), the photo values that the orientations 0, H, V and HV
// put there. Grey photos carry their luminance in all three channels.
struct TPhotoLanes {
  alignas(16) std::int16_t v[64][3][4];
};

// The cell side of one scan: block colours and block weights.
struct TCellLanes {
  std::array<std::array<std::int32_t, 3>, 64> target;  // B, G, R per block
  std::array<double, 64> weight;                      // 1.0 when unweighted
};

// Differences of the orientations in `orientations` (bit 0: none, 1: H,
// 2: V, 3: HV) of `photo` shifted by `shift` (B, G, R) against the cell.
// Returns false, leaving `out` undefined, when every wanted orientation is
// already known to reach `bound` or more; otherwise fills out[0..3] (the
// unwanted ones hold whatever was summed).
bool ScanBlocks(const TPhotoLanes& photo, const std::array<int, 3>& shift, const TCellLanes& cell,
                int orientations, std::int32_t bound, std::int32_t out[4]);

// The same for two photos at once (two independent sums keep the vector unit
// busy); returns a bit per photo that is set when the photo was not dropped.
int ScanBlocksPair(const TPhotoLanes& a, const std::array<int, 3>& shiftA, const TPhotoLanes& b,
                   const std::array<int, 3>& shiftB, const TCellLanes& cell, int orientations,
                   std::int32_t bound, std::int32_t outA[4], std::int32_t outB[4]);

// Four photos at once, one per lane of `group` (laid out as TPhotoLanes with
// photos in place of orientations), each with its own shift (shift[ch][lane]),
// in the plain orientation only. `lanes` has a bit per photo to scan. Returns
// the bits of the photos that were not dropped, with their differences in
// out[lane].
int ScanGroup(const TPhotoLanes& group, const std::int32_t shift[3][4], const TCellLanes& cell,
              int lanes, std::int32_t bound, std::int32_t out[4]);

}  // namespace zb
