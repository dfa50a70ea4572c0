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
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace zb {

// An allocator whose vectors leave the elements they add uninitialised
// (default-initialised), for tables of every photo that are filled right
// after, on all cores: the serial zeroing of a hundred MB would cost more
// than the filling.
template <class T>
struct TUninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TUninitAllocator<U>;
  };
  TUninitAllocator() = default;
  template <class U>
  TUninitAllocator(const TUninitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
template <class T>
using TTableVector = std::vector<T, TUninitAllocator<T>>;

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

// The photos' blocks in brief, a channel at a time over all photos, for the
// floors of many photos' differences from one cell in vector registers. Per
// channel (B, G, R; a grey photo's luminance in each): the average a shift is
// taken from, the least and greatest block, the block sum, and the blocks
// split along an orthonormal basis: the flat part (the mean), three coarse
// patterns (left half against right, top against bottom, the diagonal
// quarters against the others, each +-1/8 on every block) and the length of
// all that is left. Arrays hold `Padded` entries, a multiple of 8.
//   Cut: for each photo and channel, the squared length a shift takes off
// the blocks by cutting them at 0 and 255, at the shifts -256, -248, .. 256
// (kCutSamples values from Cut[(photo * 3 + channel) * kCutSamples]). It
// is convex in the shift, so the chord between two samples bounds it from
// above in between.
constexpr int kCutSamples = 65;
struct TPhotoBriefs {
  int Count = 0, Padded = 0;
  std::array<std::vector<std::int32_t>, 3> Average, Lo, Hi;
  std::array<std::vector<float>, 3> Sum, Mean, Rest;
  std::array<std::array<std::vector<float>, 3>, 3> Coarse;  // [channel][pattern]
  TTableVector<float> Cut;
};

// One signature in brief, the same figures.
struct TBrief {
  std::array<std::int32_t, 3> Average, Lo, Hi;
  std::array<float, 3> Sum, Mean, Rest;
  std::array<std::array<float, 3>, 3> Coarse;
};

// The brief of 64 blocks of 3 channels, given in block order.
TBrief BriefOf(const std::int32_t (&blocks)[64][3], const std::array<std::int32_t, 3>& average);
// Adds a photo by its blocks and average: its brief and its cut lengths.
void AddBrief(TPhotoBriefs& briefs, const std::int32_t (&blocks)[64][3],
              const std::array<std::int32_t, 3>& average);
// Room for `count` photos (the padding after them zero, their own entries
// to be put, each once); then photo `at` (below count) put in by its blocks
// and average, as AddBrief puts it. Different photos may be put from
// several threads at once.
void SizeBriefs(TPhotoBriefs& briefs, int count);
void PutBrief(TPhotoBriefs& briefs, int at, const std::int32_t (&blocks)[64][3],
              const std::array<std::int32_t, 3>& average);

// Floors of the (unweighted) differences of every photo, shifted by
// shiftOf[photo average - cell average + 255] in each channel, from the
// cell, over the wanted orientations (bits as for ScanBlocks). Where the
// shift cuts no block of a channel, the channel's floor follows from the
// brief alone; where it cuts blocks, the uncut errors are moved by at most
// the length the cut takes off, and the floor is the greater of that and
// the floor of the channel's sum. Rounding can put a floor above the
// difference by a part in a million: compare with a margin. `vector` false
// runs the plain loop (which tests compare with the vector one).
void DifferenceFloors(const TPhotoBriefs& photos, const TBrief& cell,
                      const std::array<std::int32_t, 511>& shiftOf, int orientations, float* floors,
                      bool vector = true);

// Four photos' blocks (192 values each, block by block, B G R) laid side by
// side as the lanes of a group for ScanGroup.
void GatherGroup(const std::int16_t* const photos[4], TPhotoLanes& group);

}  // namespace zb
