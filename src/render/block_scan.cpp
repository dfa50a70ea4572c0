// SPDX-License-Identifier: GPL-3.0-or-later
#include "block_scan.h"

#include "foundation/cpu_features.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Measures how far photos are from a cell of 64 blocks in three channels, both exactly and by
// cheap lower floors. The scans add weighted squared errors row by row and stop once every
// candidate still wanted has reached the bound; the AVX2 forms, compiled under this macro and
// chosen per call by HasAvx2, add the same terms in the same order as the plain ones. For the
// floors, BriefOf boils blocks down to a few figures, AddBrief appends them to padded arrays, and
// DifferenceFloors compares those arrays with one cell's brief. GatherGroup interleaves four
// photos into the layout ScanGroup reads.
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
          // The shifted value is cut to the colour range before comparing: photo value 200 with
          // shift -80 gives 280, cut to 255, and against a target of 250 the error is 5, adding 25
          // times the weight.
          const std::int32_t v = std::clamp(photo.v[q][ch][o] - shift[std::size_t(ch)], 0, 255);
          const std::int32_t e = v - cell.target[std::size_t(q)][std::size_t(ch)];
          sum[o] += double(e * e) * w;
        }
    }
    // Bit o stands for orientation o, as in the caller's mask. Stopping early relies on weights
    // that are not negative, since then a sum cannot fall again. With an empty mask the test holds
    // after the first row and the answer is false.
    int reached = 0;
    for (int o = 0; o < 4; ++o) reached |= sum[o] >= double(bound) ? 1 << o : 0;
    if ((reached & orientations) == orientations) return false;
  }
  // One wanted orientation below the bound is enough to get here, so another may hold a sum at or
  // above it; the caller has to compare each value. Truncating keeps the order against a whole
  // bound: 999.9 under a bound of 1000 becomes 999.
  for (int o = 0; o < 4; ++o) out[o] = std::int32_t(std::trunc(sum[o]));
  return true;
}

// The plain form of the group scan. Unlike ScanPlain, each lane has its own shift and is dropped
// on its own, because the lanes are different photos.
int ScanGroupPlain(const TPhotoLanes& group, const std::int32_t shift[3][4], const TCellLanes& cell,
                   int lanes, std::int32_t bound, std::int32_t out[4]) {
  double sum[4] = {0, 0, 0, 0};
  // Starting from the wanted lanes keeps the others out of the answer, although their sums are
  // formed as well.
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
  // All four values are written, also for lanes dropped on the way, whose figures mean nothing;
  // the returned bits tell which ones count. When every lane is dropped, nothing is written.
  for (int o = 0; o < 4; ++o) out[o] = std::int32_t(std::trunc(sum[o]));
  return alive;
}

#ifdef ZB_SCAN_X86

// One channel of one block for four lanes: the clamped error, squared and weighted. The target
// names avx2 without fma because a fused multiply and add rounds once instead of twice and could
// part from the plain loop in the last bits.
__attribute__((target("avx2"))) inline __m256d Term(const std::int16_t* lanes, __m128i shift,
                                                     __m128i target, __m256d w) {
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi32(255);
  // Loads just four 16-bit values and widens them before the subtraction, so that a large shift
  // cannot overflow 16 bits.
  const __m128i p = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lanes)));
  const __m128i v = _mm_min_epi32(_mm_max_epi32(_mm_sub_epi32(p, shift), zero), top);
  const __m128i e = _mm_sub_epi32(v, target);
  return _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_mullo_epi32(e, e)), w);
}

// Truncates lane by lane like the plain loop, so both paths return the same whole numbers. The
// aligned store needs the 32-byte alignment of the buffer.
__attribute__((target("avx2"))) void Store(__m256d acc, std::int32_t out[4]) {
  alignas(32) double s[4];
  _mm256_store_pd(s, acc);
  for (int o = 0; o < 4; ++o) out[o] = std::int32_t(std::trunc(s[o]));
}

// Scans one or two photos with the same cell. A null b means one photo: its sum is skipped and
// outB is not touched. If one of two photos is dropped, both sums still run on until the other is
// dropped too or the rows end.
__attribute__((target("avx2"))) int ScanPairAvx2(const TPhotoLanes* a, const std::array<int, 3>& sa,
                                                 const TPhotoLanes* b, const std::array<int, 3>& sb,
                                                 const TCellLanes& cell, int orientations,
                                                 std::int32_t bound, std::int32_t outA[4],
                                                 std::int32_t outB[4]) {
  const __m128i shiftA[3] = {_mm_set1_epi32(sa[0]), _mm_set1_epi32(sa[1]), _mm_set1_epi32(sa[2])};
  const __m128i shiftB[3] = {_mm_set1_epi32(sb[0]), _mm_set1_epi32(sb[1]), _mm_set1_epi32(sb[2])};
  const __m256d limit = _mm256_set1_pd(double(bound));
  __m256d accA = _mm256_setzero_pd(), accB = _mm256_setzero_pd();
  // Bit 0 stands for a and bit 1 for b, the same bits the caller gets back.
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
  // Written even when a was dropped and just b survived, so the caller must look at the returned
  // bit before using the values.
  Store(accA, outA);
  if (b) Store(accB, outB);
  return alive;
}

__attribute__((target("avx2"))) int ScanGroupAvx2(const TPhotoLanes& group,
                                                  const std::int32_t shift[3][4],
                                                  const TCellLanes& cell, int lanes,
                                                  std::int32_t bound, std::int32_t out[4]) {
  // Lane o of s[ch] is the shift of photo o, so Term subtracts a different shift in each lane. The
  // loads are unaligned because the caller's array promises no alignment.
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
    // The comparison mask has lane o in bit o, the same layout as the wanted lanes, so clearing
    // its bits drops exactly the photos that have reached the bound.
    alive &= ~_mm256_movemask_pd(_mm256_cmp_pd(acc, limit, _CMP_GE_OQ));
    if (alive == 0) return 0;
  }
  Store(acc, out);
  return alive;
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
  // With a null second photo, the repeated shift and out are mere placeholders. The result is then
  // 1 or 0.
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
  // The two plain scans run one after the other, and their answers are packed into the bits the
  // vector form returns.
  return (ScanPlain(a, shiftA, cell, orientations, bound, outA) ? 1 : 0) |
         (ScanPlain(b, shiftB, cell, orientations, bound, outB) ? 2 : 0);
}

// ---------------------------------------------------------------------------
// Floors of the differences

TBrief BriefOf(const std::int32_t (&blocks)[64][3], const std::array<std::int32_t, 3>& average) {
  // Splits each channel into its mean, three signed block sums and the length of what remains.
  // Blocks are expected within 0..255, since the search for the extremes starts from those ends.
  TBrief b{};
  for (std::size_t ch = 0; ch < 3; ++ch) {
    std::int64_t sum = 0, squares = 0, lr = 0, tb = 0, diag = 0;
    std::int32_t lo = 255, hi = 0;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        const std::int32_t v = blocks[8 * r + c][ch];
        // h is +1 on the left half and w is +1 on the top half; their product marks the diagonal
        // quarters. The three patterns and the flat one are mutually orthogonal, which is what
        // lets their squares be subtracted separately below.
        const int h = c < 4 ? 1 : -1, w = r < 4 ? 1 : -1;
        sum += v;
        squares += std::int64_t(v) * v;
        lr += h * v;
        tb += w * v;
        diag += h * w * v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    // 64 times the squared length of the rest, in whole numbers: exact.
    const std::int64_t rest64 = 64 * squares - sum * sum - lr * lr - tb * tb - diag * diag;
    b.Average[ch] = average[ch];
    b.Lo[ch] = lo;
    b.Hi[ch] = hi;
    b.Sum[ch] = float(sum);
    b.Mean[ch] = float(double(sum) / 64.0);
    // With the left half at 255 and the right at 0, 64 * squares is 133171200 while sum and lr are
    // both 8160, whose squares add up to the same number, so the rest is 0. Taking the maximum
    // with 0 guards the square root.
    b.Rest[ch] = float(std::sqrt(double(std::max<std::int64_t>(rest64, 0)) / 64.0));
    // A pattern of +-1/8 on 64 blocks has length 1, so the signed sum divided by 8 is the
    // coefficient along it.
    b.Coarse[ch] = {float(double(lr) / 8.0), float(double(tb) / 8.0), float(double(diag) / 8.0)};
  }
  return b;
}

void SizeBriefs(TPhotoBriefs& briefs, int count) {
  briefs.Count = count;
  briefs.Padded = (count + 7) / 8 * 8;
  for (std::size_t ch = 0; ch < 3; ++ch) {
    const std::size_t n = std::size_t(briefs.Padded);
    briefs.Average[ch].resize(n, 0);
    briefs.Lo[ch].resize(n, 0);
    briefs.Hi[ch].resize(n, 0);
    briefs.Sum[ch].resize(n, 0);
    briefs.Mean[ch].resize(n, 0);
    briefs.Rest[ch].resize(n, 0);
    for (auto& c : briefs.Coarse[ch]) c.resize(n, 0);
  }
  // Entries not put yet are left for PutBrief; the padding is zero.
  briefs.Cut.resize(std::size_t(briefs.Padded) * 3 * kCutSamples);
  std::fill(briefs.Cut.begin() + std::ptrdiff_t(std::size_t(count) * 3 * kCutSamples), briefs.Cut.end(), 0.0f);
}

void AddBrief(TPhotoBriefs& briefs, const std::int32_t (&blocks)[64][3],
              const std::array<std::int32_t, 3>& average) {
  const int at = briefs.Count;
  if (at >= briefs.Padded) SizeBriefs(briefs, at + 1);
  briefs.Count = at + 1;
  PutBrief(briefs, at, blocks, average);
}

void PutBrief(TPhotoBriefs& briefs, int at, const std::int32_t (&blocks)[64][3],
              const std::array<std::int32_t, 3>& average) {
  const TBrief b = BriefOf(blocks, average);
  const std::size_t i = std::size_t(at);
  for (std::size_t ch = 0; ch < 3; ++ch) {
    briefs.Average[ch][i] = b.Average[ch];
    briefs.Lo[ch][i] = b.Lo[ch];
    briefs.Hi[ch][i] = b.Hi[ch];
    briefs.Sum[ch][i] = b.Sum[ch];
    briefs.Mean[ch][i] = b.Mean[ch];
    briefs.Rest[ch][i] = b.Rest[ch];
    for (std::size_t k = 0; k < 3; ++k) briefs.Coarse[ch][k][i] = b.Coarse[ch][k];
    // Sample k is shift s = 8k - 256. A shift below 0 cuts the blocks above
    // t = 255 + s = 8k - 1, that is those of v / 8 >= k; one above 0 those
    // below s, of v / 8 < k - 32. So the count, sum and sum of squares of the
    // blocks in each eighth of the range give every squared length:
    // sum (v - t)^2 = squares - 2 t sum + count t^2.
    std::array<std::int64_t, 33> count{}, sum{}, squares{};  // by v / 8, then summed up
    for (std::size_t q = 0; q < 64; ++q) {
      const std::int64_t v = std::clamp<std::int64_t>(blocks[q][ch], 0, 255);
      const std::size_t e = std::size_t(v >> 3) + 1;
      ++count[e];
      sum[e] += v;
      squares[e] += v * v;
    }
    for (std::size_t e = 1; e < 33; ++e) {  // [e]: the blocks of v / 8 < e
      count[e] += count[e - 1];
      sum[e] += sum[e - 1];
      squares[e] += squares[e - 1];
    }
    float* cut = briefs.Cut.data() + (i * 3 + ch) * kCutSamples;
    for (std::size_t k = 0; k < kCutSamples; ++k) {
      const std::int64_t s = 8 * std::int64_t(k) - 256;
      const std::int64_t t = k < 32 ? s + 255 : s;
      const std::size_t below = k < 32 ? k : k - 32;  // the blocks of v / 8 < below are cut when k >= 32
      const std::int64_t c = k < 32 ? 64 - count[below] : count[below];
      const std::int64_t su = k < 32 ? sum[32] - sum[below] : sum[below];
      const std::int64_t sq = k < 32 ? squares[32] - squares[below] : squares[below];
      cut[k] = float(sq - 2 * t * su + c * t * t);  // below 2^24: exact
    }
  }
}

namespace {

// The signs a flip gives the three patterns: none, H, V, HV.
constexpr float kPatternSign[4][3] = {{1, 1, 1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, 1}};

// The floor of a channel's squared errors from its sum alone, for a photo
// channel of `sum`, least block `lo` and greatest `hi` shifted by `s`.
float SumFloor(float sum, std::int32_t lo, std::int32_t hi, std::int32_t s, float cellSum) {
  // Bounds the sum after cutting from both sides by charging all 64 blocks with the worst cut. For
  // sum 12800, lo 180, hi 220 and s -50, plain is 16000 and at most 15 comes off each block, so
  // the cut sum lies within 15040..16000. A cell sum of 14000 leaves a gap of 1040 and a floor of
  // 1040^2 / 64 = 16900.
  const float plain = sum - 64.0f * float(s);
  const float low = plain - 64.0f * float(std::max(0, hi - s - 255));
  const float high = plain + 64.0f * float(std::max(0, s - lo));
  const float gap = std::max({0.0f, low - cellSum, cellSum - high});
  return gap * gap / 64.0f;
}

// The length shift `s` takes off a channel's blocks by cutting them: the
// chord between the samples around it, a little more for rounding.
float CutLength(const float* samples, std::int32_t s) {
  // For s = -13, u is 243: sample 30 is at shift -16 and t is 0.375 of the way to sample 31. s
  // must lie within -256..255, as s = 256 would read one sample past the channel's 65.
  const int u = s + 256, k = u >> 3;
  const float t = float(u & 7) * 0.125f;
  // The slack goes upwards on purpose: a cut taken too long merely lowers the floor, while one too
  // short could lift it above the real difference.
  return std::sqrt((samples[k] + t * (samples[k + 1] - samples[k])) * 1.00001f + 1.0f);
}

// Where no block is cut, a channel's squared errors are exactly
// 64 (flat difference)^2 + the squared differences of the three patterns +
// the squared length of the rests' difference, which is at least the squared
// difference of the rests' lengths; a flip changes only the signs of the
// patterns. Where blocks are cut, the cut errors lie within the cut's length
// of the uncut ones, so their length is at least the uncut length less the
// cut's; and the 64 errors add up to at least (sum of errors)^2 / 64
// whatever their order, where the cut sum lies between the uncut sum and the
// sum with every cut block at its limit.
void FloorsPlain(const TPhotoBriefs& a, const TBrief& cell, const std::array<std::int32_t, 511>& shiftOf,
                 int orientations, float* floors) {
  for (int p = 0; p < a.Count; ++p) {
    const std::size_t i = std::size_t(p);
    float total[4] = {0, 0, 0, 0};
    for (std::size_t ch = 0; ch < 3; ++ch) {
      // Averages within 0..255 keep the index within 0..510; photo 140 against cell 100 reads
      // entry 295.
      const std::int32_t s = shiftOf[std::size_t(a.Average[ch][i] - cell.Average[ch] + 255)];
      // The shifted extremes decide for the whole channel: if both stay within 0..255, no block is
      // cut and the exact split applies.
      const bool whole = a.Lo[ch][i] - s >= 0 && a.Hi[ch][i] - s <= 255;
      const float bySum = whole ? 0.0f : SumFloor(a.Sum[ch][i], a.Lo[ch][i], a.Hi[ch][i], s, cell.Sum[ch]);
      const float cutLength = whole ? 0.0f : CutLength(a.Cut.data() + (i * 3 + ch) * kCutSamples, s);
      const float flat = a.Mean[ch][i] - float(s) - cell.Mean[ch];
      const float rest = a.Rest[ch][i] - cell.Rest[ch];
      // The part no flip can change, so it is formed once for all orientations. The factor 64
      // turns a difference of means into a squared length over 64 blocks.
      const float base = 64.0f * flat * flat + rest * rest;
      for (int o = 0; o < 4; ++o) {
        if (!(orientations & (1 << o))) continue;
        float pattern = 0;
        for (std::size_t k = 0; k < 3; ++k) {
          // A flip left to right negates the left-right and the diagonal pattern, one top to
          // bottom the top-bottom and the diagonal, and both together leave the diagonal as it
          // was.
          const float e = kPatternSign[o][k] * a.Coarse[ch][k][i] - cell.Coarse[ch][k];
          pattern += e * e;
        }
        const float uncut = base + pattern;
        if (whole) {
          total[o] += uncut;
        } else {
          // An uncut length of 30 with a cut of 12 leaves 18, a floor of 324. With a cut of 40
          // nothing can be said, and without the limit at 0 the square would wrongly claim 100.
          const float length = std::max(std::sqrt(uncut) - cutLength, 0.0f);
          // Both figures are floors of the same channel, so the greater one is a floor too.
          total[o] += std::max(length * length, bySum);
        }
      }
    }
    float least = 0;
    bool first = true;
    for (int o = 0; o < 4; ++o)
      if (orientations & (1 << o)) {
        least = first ? total[o] : std::min(least, total[o]);
        first = false;
      }
    // The least total over the wanted orientations, since the floor has to hold for whichever of
    // them fits best.
    floors[p] = least;
  }
}

#ifdef ZB_SCAN_X86
// The eight photos from p0 of one of the briefs' arrays.
__attribute__((target("avx2"))) inline __m256i EightInts(const std::vector<std::int32_t>& v, int p0) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v.data() + p0));
}
// Needs entries up to p0 + 7, which the padding supplies for the last group; the load is unaligned
// because a vector's storage need not start on a 32-byte boundary.
__attribute__((target("avx2"))) inline __m256 EightFloats(const std::vector<float>& v, int p0) {
  return _mm256_loadu_ps(v.data() + p0);
}

__attribute__((target("avx2,fma"))) void FloorsAvx2(const TPhotoBriefs& a, const TBrief& cell,
                                                     const std::array<std::int32_t, 511>& shiftOf,
                                                     int orientations, float* floors) {
  const __m256 zero = _mm256_setzero_ps(), k64 = _mm256_set1_ps(64.0f), k1_64 = _mm256_set1_ps(1.0f / 64.0f);
  const __m256i izero = _mm256_setzero_si256(), i255 = _mm256_set1_epi32(255), i256 = _mm256_set1_epi32(256);
  const __m256i photoStride = _mm256_setr_epi32(0, 3 * kCutSamples, 6 * kCutSamples, 9 * kCutSamples,
                                                12 * kCutSamples, 15 * kCutSamples, 18 * kCutSamples,
                                                21 * kCutSamples);
  for (int p0 = 0; p0 < a.Count; p0 += 8) {
    // The lambdas return AVX vectors, so they are AVX code too: built for the
    // plain target they would return them another way than EightInts does.
    const auto ints = [p0](const std::vector<std::int32_t>& v) __attribute__((target("avx2"))) {
      return EightInts(v, p0);
    };
    const auto floats = [p0](const std::vector<float>& v) __attribute__((target("avx2"))) {
      return EightFloats(v, p0);
    };
    __m256 total[4] = {zero, zero, zero, zero};
    for (std::size_t ch = 0; ch < 3; ++ch) {
      const __m256i index =
          _mm256_add_epi32(_mm256_sub_epi32(ints(a.Average[ch]), _mm256_set1_epi32(cell.Average[ch])), i255);
      const __m256i s = _mm256_i32gather_epi32(shiftOf.data(), index, 4);
      const __m256i below = _mm256_sub_epi32(s, ints(a.Lo[ch]));                          // > 0: cut at 0
      const __m256i above = _mm256_sub_epi32(_mm256_sub_epi32(ints(a.Hi[ch]), s), i255);  // > 0: cut at 255
      const __m256i cutHere =
          _mm256_or_si256(_mm256_cmpgt_epi32(below, izero), _mm256_cmpgt_epi32(above, izero));
      __m256 cutLength = zero;
      if (!_mm256_testz_si256(cutHere, cutHere)) {
        // The chord between the samples around each photo's shift.
        const __m256i u = _mm256_add_epi32(s, i256);
        const __m256i at = _mm256_add_epi32(
            _mm256_add_epi32(photoStride, _mm256_set1_epi32(int((std::size_t(p0) * 3 + ch) * kCutSamples))),
            _mm256_srli_epi32(u, 3));
        const __m256 lo = _mm256_i32gather_ps(a.Cut.data(), at, 4);
        const __m256 hi = _mm256_i32gather_ps(a.Cut.data() + 1, at, 4);
        const __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(u, _mm256_set1_epi32(7))),
                                       _mm256_set1_ps(0.125f));
        const __m256 taken = _mm256_fmadd_ps(t, _mm256_sub_ps(hi, lo), lo);
        cutLength = _mm256_sqrt_ps(_mm256_fmadd_ps(taken, _mm256_set1_ps(1.00001f), _mm256_set1_ps(1.0f)));
      }
      const __m256 sf = _mm256_cvtepi32_ps(s);
      const __m256 plain = _mm256_fnmadd_ps(k64, sf, floats(a.Sum[ch]));
      const __m256 low = _mm256_fnmadd_ps(k64, _mm256_cvtepi32_ps(_mm256_max_epi32(above, izero)), plain);
      const __m256 high = _mm256_fmadd_ps(k64, _mm256_cvtepi32_ps(_mm256_max_epi32(below, izero)), plain);
      const __m256 cellSum = _mm256_set1_ps(cell.Sum[ch]);
      const __m256 gap =
          _mm256_max_ps(zero, _mm256_max_ps(_mm256_sub_ps(low, cellSum), _mm256_sub_ps(cellSum, high)));
      const __m256 bySum = _mm256_mul_ps(_mm256_mul_ps(gap, gap), k1_64);
      const __m256 flat = _mm256_sub_ps(_mm256_sub_ps(floats(a.Mean[ch]), sf), _mm256_set1_ps(cell.Mean[ch]));
      const __m256 rest = _mm256_sub_ps(floats(a.Rest[ch]), _mm256_set1_ps(cell.Rest[ch]));
      const __m256 base = _mm256_fmadd_ps(_mm256_mul_ps(k64, flat), flat, _mm256_mul_ps(rest, rest));
      const __m256 mask = _mm256_castsi256_ps(cutHere);
      __m256 coarse[3];
      for (std::size_t k = 0; k < 3; ++k) coarse[k] = floats(a.Coarse[ch][k]);
      for (int o = 0; o < 4; ++o) {
        if (!(orientations & (1 << o))) continue;
        __m256 pattern = base;
        for (std::size_t k = 0; k < 3; ++k) {
          const __m256 e = _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(kPatternSign[o][k]), coarse[k]),
                                         _mm256_set1_ps(cell.Coarse[ch][k]));
          pattern = _mm256_fmadd_ps(e, e, pattern);
        }
        const __m256 length = _mm256_max_ps(_mm256_sub_ps(_mm256_sqrt_ps(pattern), cutLength), zero);
        const __m256 cut = _mm256_max_ps(_mm256_mul_ps(length, length), bySum);
        total[o] = _mm256_add_ps(total[o], _mm256_blendv_ps(pattern, cut, mask));
      }
    }
    __m256 least = _mm256_set1_ps(3.0e38f);
    for (int o = 0; o < 4; ++o)
      if (orientations & (1 << o)) least = _mm256_min_ps(least, total[o]);
    alignas(32) float out[8];
    _mm256_store_ps(out, least);
    for (int j = 0; j < 8 && p0 + j < a.Count; ++j) floors[p0 + j] = out[j];
  }
}
#endif

}  // namespace

void DifferenceFloors(const TPhotoBriefs& photos, const TBrief& cell,
                      const std::array<std::int32_t, 511>& shiftOf, int orientations, float* floors,
                      bool vector) {
#ifdef ZB_SCAN_X86
  if (vector && HasAvx2()) return FloorsAvx2(photos, cell, shiftOf, orientations, floors);
#else
  (void)vector;
#endif
  FloorsPlain(photos, cell, shiftOf, orientations, floors);
}

// Turns four separate photos into lanes: value k of photo j goes to place 4k + j. All four
// pointers are read for 192 values, so a lane the scan will not want still needs readable data.
void GatherGroup(const std::int16_t* const photos[4], TPhotoLanes& group) {
  std::int16_t* out = &group.v[0][0][0];
#ifdef ZB_SCAN_X86
  for (int k = 0; k < 192; k += 8) {
    const auto load = [&](int j) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(photos[j] + k)); };
    const __m128i a = load(0), b = load(1), c = load(2), d = load(3);
    // A 4 by 8 transposition in two steps: pairing 16-bit values gives a0 b0 a1 b1 and c0 d0 c1
    // d1, and pairing those as 32-bit units gives a0 b0 c0 d0, then a1 b1 c1 d1.
    const __m128i abLo = _mm_unpacklo_epi16(a, b), abHi = _mm_unpackhi_epi16(a, b);
    const __m128i cdLo = _mm_unpacklo_epi16(c, d), cdHi = _mm_unpackhi_epi16(c, d);
    __m128i* to = reinterpret_cast<__m128i*>(out + 4 * k);
    _mm_storeu_si128(to + 0, _mm_unpacklo_epi32(abLo, cdLo));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(abLo, cdLo));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi32(abHi, cdHi));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi32(abHi, cdHi));
  }
#else
  for (int k = 0; k < 192; ++k)
    for (int j = 0; j < 4; ++j) out[4 * k + j] = photos[j][k];
#endif
}

}  // namespace zb
