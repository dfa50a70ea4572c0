// SPDX-License-Identifier: GPL-3.0-or-later
#include "match_kernels.h"

#include <bit>
#include <cmath>

namespace zb {

// Measures how far a photo's blocks lie from a cell's, as sums of squared channel errors after the
// photo's colours are shifted. Weighted and Flip derive the shift from the average offsets, have
// the sums made here for the allowed orientations and let ChooseOrientation pick one; the
// signature versions unpack first. No state is kept between calls.
void BlockDifferences(const TBlocks& photo, const TBlocks& cell, const std::array<int, 3>& shift,
                      const LuminanceProfile* weights, bool mono, int orientations,
                      std::int32_t out[4]) {
  // Shifted once up front, since every orientation reads the same values. The clamp keeps them in
  // channel range: 250 with a shift of -20 gives 255, not 270.
  std::array<std::array<std::int32_t, 3>, 64> v;
  for (std::size_t q = 0; q < 64; ++q)
    for (std::size_t ch = 0; ch < 3; ++ch)
      v[q][ch] = std::clamp((mono ? photo.y[q] : photo.bgr[q][ch]) - shift[ch], 0, 255);

  double sum[4] = {0, 0, 0, 0};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const std::size_t q = std::size_t(8 * r + c);
      const auto& target = cell.bgr[q];
      // The weight follows the cell's block, not the photo's, so mirroring the photo leaves the
      // mask in place.
      const double w = weights ? double((*weights)[21 + q]) : 1.0;
      // Source blocks for 0, H, V and HV, in bit order: for r = 0, c = 1 they are 1, 6, 57 and 62.
      const std::size_t from[4] = {q, std::size_t(8 * r + 7 - c), std::size_t(8 * (7 - r) + c),
                                   std::size_t(8 * (7 - r) + 7 - c)};
      for (int o = 0; o < 4; ++o) {
        if (!(orientations & (1 << o))) continue;
        const auto& src = v[from[o]];
        for (std::size_t ch = 0; ch < 3; ++ch) {
          const std::int32_t e = src[ch] - target[ch];
          if (weights)
            sum[o] += double(e * e) * w;
          else
            sum[o] += double(e * e);
        }
      }
    }
  // An orientation not asked for comes out as 0, which would win any comparison, so callers must
  // read only those they requested.
  for (int o = 0; o < 4; ++o) out[o] = std::int32_t(std::trunc(sum[o]));
}

MatchResult Weighted(const TBlocks& photo, const TBlocks& cell, const TCurveTable& curve,
                     const LuminanceProfile& weights, bool mono, bool allowH, bool allowV) {
  std::int32_t d[4];
  BlockDifferences(photo, cell, CurveShift(AverageOffsets(photo, cell, mono), curve), &weights,
                   mono, OrientationsFor(allowH, allowV), d);
  return ChooseOrientation(d, allowH, allowV);
}

MatchResult Flip(const TBlocks& photo, const TBlocks& cell, int percent, bool mono, bool allowH,
                 bool allowV) {
  std::array<int, 3> shift = AverageOffsets(photo, cell, mono);
  // Integer division truncates toward zero: 50 per cent of -5 gives -2. Zero per cent compares the
  // colours unshifted.
  for (int& s : shift) s = percent * s / 100;
  std::int32_t d[4];
  BlockDifferences(photo, cell, shift, nullptr, mono, OrientationsFor(allowH, allowV), d);
  return ChooseOrientation(d, allowH, allowV);
}

MatchResult FlipDifference(const ColorSignature& photo, const ColorSignature& cell, int percent,
                           bool mono, bool allowH, bool allowV) {
  return Flip(Unpack(photo), Unpack(cell), percent, mono, allowH, allowV);
}

MatchResult OrientedDifference(const ColorSignature& photo, const ColorSignature& cell,
                               bool flipV, bool flipH, bool mono) {
  std::int32_t d[4];
  const int o = flipH && flipV ? kOrientHV : flipH ? kOrientH : flipV ? kOrientV : kOrient0;
  BlockDifferences(Unpack(photo), Unpack(cell), {0, 0, 0}, nullptr, mono, o, d);
  // The single orientation bit gives the index of its sum: kOrientHV is 8, so d[3] is read.
  return MatchResult{d[std::countr_zero(unsigned(o))], std::uint8_t(flipV ? 1 : 0),
                     std::uint8_t(flipH ? 1 : 0)};
}

MatchResult WeightedFlipDifference(const ColorSignature& photo, const ColorSignature& cell,
                                   const TCurveTable& curve, const LuminanceProfile& weights,
                                   bool mono, bool allowH, bool allowV) {
  return Weighted(Unpack(photo), Unpack(cell), curve, weights, mono, allowH, allowV);
}

std::array<int, 3> PhotoCellOffsets(const ColorSignature& photo, const ColorSignature& cell,
                                    bool mono) {
  return AverageOffsets(Unpack(photo), Unpack(cell), mono);
}

std::array<int, 3> EnhanceShifts(const std::array<int, 3>& offsets, const TCurveTable& curve) {
  return CurveShift(offsets, curve);
}

}  // namespace zb
