// SPDX-License-Identifier: GPL-3.0-or-later
// The block differences of a photo against a cell: the 8 x 8 blocks of a
// signature split into channels, the orientations a cell allows, the shift
// of the photo's colours toward the cell's, and the sums the candidate scan
// and the placing of a photo are measured by. The small steps are inline:
// the scans call them once per photo.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "library/signature.h"
#include "model/project.h"

namespace zb {

struct MatchResult {
  std::int32_t Diff = 0;
  std::uint8_t FlipV = 0;
  std::uint8_t FlipH = 0;
  friend bool operator==(const MatchResult&, const MatchResult&) = default;
};

// Position 1..4 of the smallest value; the earliest wins a tie.
inline int BestOfFour(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  int best = 1;
  std::int32_t v = a;
  if (b < v) best = 2, v = b;
  if (c < v) best = 3, v = c;
  if (d < v) best = 4;
  return best;
}

// Block difference with a uniform shift of `percent` per cent of the average
// difference, best allowed orientation.
MatchResult FlipDifference(const ColorSignature& photo, const ColorSignature& cell, int percent,
                           bool mono, bool allowH, bool allowV);
// Block difference of one orientation, no shift, no weights.
MatchResult OrientedDifference(const ColorSignature& photo, const ColorSignature& cell,
                               bool flipV, bool flipH, bool mono);
// Block difference with the curve shift and the mask's block weights, best
// allowed orientation.
MatchResult WeightedFlipDifference(const ColorSignature& photo, const ColorSignature& cell,
                                   const TCurveTable& curve, const LuminanceProfile& weights,
                                   bool mono, bool allowH, bool allowV);

// Photo average minus cell average per channel, in the order B, G, R; a
// grey photo compares its luminance with each cell channel.
std::array<int, 3> PhotoCellOffsets(const ColorSignature& photo, const ColorSignature& cell,
                                    bool mono);
// The shift drawn off each offset: d * curve[|d|] / 255, truncated.
std::array<int, 3> EnhanceShifts(const std::array<int, 3>& offsets, const TCurveTable& curve);

// The 8 x 8 blocks and the average of a signature, split into channels.
// Channel order B, G, R, the order in which differences are summed.
struct TBlocks {
  std::array<std::array<std::int32_t, 3>, 64> bgr;
  std::array<std::int32_t, 64> y;
  std::array<std::int32_t, 3> avg;  // B, G, R
  std::int32_t avgY;
};

inline TBlocks Unpack(const ColorSignature& s) {
  TBlocks b;
  for (int q = 0; q < 64; ++q) {
    const PackedColor p = s[22 + q];
    b.bgr[std::size_t(q)] = {PackedB(p), PackedG(p), PackedR(p)};
    b.y[std::size_t(q)] = PackedY(p);
  }
  b.avg = {PackedB(s[1]), PackedG(s[1]), PackedR(s[1])};
  b.avgY = PackedY(s[1]);
  return b;
}

inline constexpr int kOrient0 = 1, kOrientH = 2, kOrientV = 4, kOrientHV = 8;

inline int OrientationsFor(bool allowH, bool allowV) {
  if (allowH && allowV) return kOrient0 | kOrientH | kOrientV | kOrientHV;
  if (allowH) return kOrient0 | kOrientH;
  if (allowV) return kOrient0 | kOrientV;
  return kOrient0;
}

// The block difference of the wanted orientations (0, H, V, HV) of the
// photo against the cell. Each sum runs over the cell's blocks row by row and
// over the channels B, G, R, accumulating in double precision.
void BlockDifferences(const TBlocks& photo, const TBlocks& cell, const std::array<int, 3>& shift,
                      const LuminanceProfile* weights, bool mono, int orientations,
                      std::int32_t out[4]);

inline MatchResult ChooseOrientation(const std::int32_t d[4], bool allowH, bool allowV) {
  MatchResult r{d[0], 0, 0};
  if (allowH && allowV) {
    const int k = BestOfFour(d[0], d[1], d[2], d[3]);
    r.Diff = d[k - 1];
    r.FlipH = (k == 2 || k == 4) ? 1 : 0;
    r.FlipV = (k == 3 || k == 4) ? 1 : 0;
  } else if (allowH) {
    if (d[1] < d[0]) r = {d[1], 0, 1};
  } else if (allowV) {
    if (d[2] < d[0]) r = {d[2], 1, 0};
  }
  return r;
}

// Photo average minus cell average per channel B, G, R; a grey photo
// compares its luminance with each cell channel.
inline std::array<int, 3> AverageOffsets(const TBlocks& photo, const TBlocks& cell, bool mono) {
  std::array<int, 3> d{};
  for (std::size_t ch = 0; ch < 3; ++ch) d[ch] = (mono ? photo.avgY : photo.avg[ch]) - cell.avg[ch];
  return d;
}

inline std::array<int, 3> CurveShift(const std::array<int, 3>& d, const TCurveTable& curve) {
  std::array<int, 3> s{};
  for (std::size_t ch = 0; ch < 3; ++ch)
    s[ch] = d[ch] * curve[std::size_t(std::min(std::abs(d[ch]), 255))] / 255;
  return s;
}

// The weighted difference with the curve shift, and the one with a shift
// of `percent` per cent, each at the best allowed orientation.
MatchResult Weighted(const TBlocks& photo, const TBlocks& cell, const TCurveTable& curve,
                     const LuminanceProfile& weights, bool mono, bool allowH, bool allowV);
MatchResult Flip(const TBlocks& photo, const TBlocks& cell, int percent, bool mono, bool allowH,
                 bool allowV);

}  // namespace zb
