// SPDX-License-Identifier: GPL-3.0-or-later
#include "block_scan.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZB_SCAN_X86 1
#endif

namespace zb {
namespace {

// The plain loop: per orientation, the sum over the blocks row by row and
// the channels B, G, R, checked against the bound after every row.
bool ScanPlain(const TPhotoLanes& photo, const std::array<int, 3>& shift, const TCellLanes& cell,
               int orientations, std::int32_t bound, std::int32_t out[4]) {
  double sum[4] = {0, 0, 0, 0};
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const int q = 8 * r + c;
      const double w = cell.weight[std::size_t(q)];
      for (int ch = 0; ch < 3; ++ch)
        for (int o = 0; o < 4; ++o) {
          const std::int32_t v = std::clamp(photo.v[q][ch][o] - shift[std::size_t(ch)], 0, 255);
          const std::int32_t e = v - cell.target[std::size_t(q)][std::size_t(ch)];
          sum[o] += double(e * e) * w;
        }
    }
    int reached = 0;
    for (int o = 0; o < 4; ++o) reached |= sum[o] >= double(bound) ? 1 << o : 0;
    if ((reached & orientations) == orientations) return false;
  }
  for (int o = 0; o < 4; ++o) out[o] = std::int32_t(std::trunc(sum[o]));
  return true;
}

int ScanGroupPlain(const TPhotoLanes& group, const std::int32_t shift[3][4], const TCellLanes& cell,
                   int lanes, std::int32_t bound, std::int32_t out[4]) {
  double sum[4] = {0, 0, 0, 0};
  int alive = lanes;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const int q = 8 * r + c;
      const double w = cell.weight[std::size_t(q)];
      for (int ch = 0; ch < 3; ++ch)
        for (int o = 0; o < 4; ++o) {
          const std::int32_t v = std::clamp(group.v[q][ch][o] - shift[ch][o], 0, 255);
          const std::int32_t e = v - cell.target[std::size_t(q)][std::size_t(ch)];
          sum[o] += double(e * e) * w;
        }
    }
    for (int o = 0; o < 4; ++o)
      if (sum[o] >= double(bound)) alive &= ~(1 << o);
    if (alive == 0) return 0;
  }
  for (int o = 0; o < 4; ++o) out[o] = std::int32_t(std::trunc(sum[o]));
  return alive;
}

#ifdef ZB_SCAN_X86

__attribute__((target("avx2"))) inline __m256d Term(const std::int16_t* lanes, __m128i shift,
                                                     __m128i target, __m256d w) {
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi32(255);
  const __m128i p = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lanes)));
  const __m128i v = _mm_min_epi32(_mm_max_epi32(_mm_sub_epi32(p, shift), zero), top);
  const __m128i e = _mm_sub_epi32(v, target);
  return _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_mullo_epi32(e, e)), w);
}

__attribute__((target("avx2"))) void Store(__m256d acc, std::int32_t out[4]) {
  alignas(32) double s[4];
  _mm256_store_pd(s, acc);
  for (int o = 0; o < 4; ++o) out[o] = std::int32_t(std::trunc(s[o]));
}

__attribute__((target("avx2"))) int ScanPairAvx2(const TPhotoLanes* a, const std::array<int, 3>& sa,
                                                 const TPhotoLanes* b, const std::array<int, 3>& sb,
                                                 const TCellLanes& cell, int orientations,
                                                 std::int32_t bound, std::int32_t outA[4],
                                                 std::int32_t outB[4]) {
  const __m128i shiftA[3] = {_mm_set1_epi32(sa[0]), _mm_set1_epi32(sa[1]), _mm_set1_epi32(sa[2])};
  const __m128i shiftB[3] = {_mm_set1_epi32(sb[0]), _mm_set1_epi32(sb[1]), _mm_set1_epi32(sb[2])};
  const __m256d limit = _mm256_set1_pd(double(bound));
  __m256d accA = _mm256_setzero_pd(), accB = _mm256_setzero_pd();
  int alive = b ? 3 : 1;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const int q = 8 * r + c;
      const __m256d w = _mm256_set1_pd(cell.weight[std::size_t(q)]);
      for (int ch = 0; ch < 3; ++ch) {
        const __m128i t = _mm_set1_epi32(cell.target[std::size_t(q)][std::size_t(ch)]);
        accA = _mm256_add_pd(accA, Term(a->v[q][ch], shiftA[ch], t, w));
        if (b) accB = _mm256_add_pd(accB, Term(b->v[q][ch], shiftB[ch], t, w));
      }
    }
    // A sum of squares only grows, so a photo whose every wanted orientation
    // has reached the bound can never get below it.
    if ((alive & 1) &&
        (_mm256_movemask_pd(_mm256_cmp_pd(accA, limit, _CMP_GE_OQ)) & orientations) == orientations)
      alive &= ~1;
    if ((alive & 2) &&
        (_mm256_movemask_pd(_mm256_cmp_pd(accB, limit, _CMP_GE_OQ)) & orientations) == orientations)
      alive &= ~2;
    if (alive == 0) return 0;
  }
  Store(accA, outA);
  if (b) Store(accB, outB);
  return alive;
}

__attribute__((target("avx2"))) int ScanGroupAvx2(const TPhotoLanes& group,
                                                  const std::int32_t shift[3][4],
                                                  const TCellLanes& cell, int lanes,
                                                  std::int32_t bound, std::int32_t out[4]) {
  const __m128i s[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(shift[0])),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(shift[1])),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(shift[2]))};
  const __m256d limit = _mm256_set1_pd(double(bound));
  __m256d acc = _mm256_setzero_pd();
  int alive = lanes;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const int q = 8 * r + c;
      const __m256d w = _mm256_set1_pd(cell.weight[std::size_t(q)]);
      for (int ch = 0; ch < 3; ++ch)
        acc = _mm256_add_pd(acc, Term(group.v[q][ch], s[ch],
                                      _mm_set1_epi32(cell.target[std::size_t(q)][std::size_t(ch)]), w));
    }
    alive &= ~_mm256_movemask_pd(_mm256_cmp_pd(acc, limit, _CMP_GE_OQ));
    if (alive == 0) return 0;
  }
  Store(acc, out);
  return alive;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#endif

}  // namespace

int ScanGroup(const TPhotoLanes& group, const std::int32_t shift[3][4], const TCellLanes& cell,
              int lanes, std::int32_t bound, std::int32_t out[4]) {
#ifdef ZB_SCAN_X86
  if (HasAvx2()) return ScanGroupAvx2(group, shift, cell, lanes, bound, out);
#endif
  return ScanGroupPlain(group, shift, cell, lanes, bound, out);
}

bool ScanBlocks(const TPhotoLanes& photo, const std::array<int, 3>& shift, const TCellLanes& cell,
                int orientations, std::int32_t bound, std::int32_t out[4]) {
#ifdef ZB_SCAN_X86
  if (HasAvx2())
    return ScanPairAvx2(&photo, shift, nullptr, shift, cell, orientations, bound, out, out) != 0;
#endif
  return ScanPlain(photo, shift, cell, orientations, bound, out);
}

int ScanBlocksPair(const TPhotoLanes& a, const std::array<int, 3>& shiftA, const TPhotoLanes& b,
                   const std::array<int, 3>& shiftB, const TCellLanes& cell, int orientations,
                   std::int32_t bound, std::int32_t outA[4], std::int32_t outB[4]) {
#ifdef ZB_SCAN_X86
  if (HasAvx2())
    return ScanPairAvx2(&a, shiftA, &b, shiftB, cell, orientations, bound, outA, outB);
#endif
  return (ScanPlain(a, shiftA, cell, orientations, bound, outA) ? 1 : 0) |
         (ScanPlain(b, shiftB, cell, orientations, bound, outB) ? 2 : 0);
}

}  // namespace zb
