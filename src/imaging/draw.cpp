// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing one bitmap into a rectangle of another: plain copies and
// nearest-pixel stretches go pixel by pixel, the smoothing filters through a
// separable two-pass resampler with fixed-point weight tables.
//
// Mapping: destination pixel i of dstRect (counted from dstRect.Left) has
// its centre at source position srcRect.Left + (i + 0.5) * sW / dW, where
// source pixel j spans [j, j + 1). Clipping the destination never changes
// this mapping; source samples outside srcRect clipped to the source bitmap
// take the nearest pixel inside it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bitmap32.h"

namespace zb {
namespace {

// Weights carry 14 fraction bits and add up to exactly 1 << 14 for every
// destination pixel, so a flat area keeps its colour exactly. The horizontal
// pass keeps 6 fraction bits in 16-bit intermediates; the vertical pass
// rounds those back to bytes with saturation to 0..255.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kInterBits = 6;
constexpr int kShiftH = kWeightBits - kInterBits;
constexpr int kShiftV = kWeightBits + kInterBits;

// ---------------------------------------------------------------------------
// Filter kernels, x in source pixels (already divided by the widening factor
// when shrinking).

double Sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double KernelValue(TStretchFilter filter, double x) {
  x = std::fabs(x);
  switch (filter) {
    case TStretchFilter::Linear:
      return x < 1.0 ? 1.0 - x : 0.0;
    case TStretchFilter::Cosine:
      return x < 1.0 ? (std::cos(std::numbers::pi * x) + 1.0) * 0.5 : 0.0;
    case TStretchFilter::Spline:  // cubic B-spline
      if (x < 1.0) return 2.0 / 3.0 - x * x + 0.5 * x * x * x;
      if (x < 2.0) {
        const double t = 2.0 - x;
        return t * t * t / 6.0;
      }
      return 0.0;
    case TStretchFilter::Lanczos:  // three lobes
      return x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
    case TStretchFilter::Mitchell: {  // B = C = 1/3
      constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
      if (x < 1.0)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) /
               6.0;
      if (x < 2.0)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
                (8 * B + 24 * C)) /
               6.0;
      return 0.0;
    }
    default:
      return 0.0;
  }
}

double KernelRadius(TStretchFilter filter) {
  switch (filter) {
    case TStretchFilter::Spline:
    case TStretchFilter::Mitchell:
      return 2.0;
    case TStretchFilter::Lanczos:
      return 3.0;
    default:
      return 1.0;
  }
}

bool IsResampling(TStretchFilter filter) {
  return filter >= TStretchFilter::Draft && filter <= TStretchFilter::Mitchell;
}

// ---------------------------------------------------------------------------
// Nearest pixel: source index per destination index of one axis.

std::vector<int> NearestIndices(int dstLen, int first, int n, int srcStart, int srcLen, int lo,
                                int hi) {
  std::vector<int> idx(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::int64_t rel = first + i;
    const std::int64_t j = srcStart + ((2 * rel + 1) * srcLen) / (2 * std::int64_t(dstLen));
    idx[std::size_t(i)] = int(std::clamp<std::int64_t>(j, lo, hi));
  }
  return idx;
}

// ---------------------------------------------------------------------------
// Weight tables of one axis: destination index i (counted from the first
// drawn one) reads source indices start[i] .. start[i] + count[i] - 1 with the
// weights at weights[i * stride ...]. Rows are padded with zero weights, and
// stride exceeds every count, so a tap pair may always be read.
struct TAxisTaps {
  std::vector<int> start, count;
  std::vector<std::int16_t> weights;
  int stride = 0;
  int maxCount = 0;
};

// Rounds normalised weights to fixed point that adds up to exactly
// kWeightOne, trims zero weights at both ends and stores them as index i.
void StoreWeights(TAxisTaps& taps, int i, int first, const std::vector<double>& w,
                  std::vector<int>& fixed) {
  double sum = 0.0;
  for (double v : w) sum += v;
  int n = int(w.size());
  std::int16_t* out = taps.weights.data() + std::size_t(i) * taps.stride;
  if (!(sum > 1e-12)) {
    // Nothing usable under the kernel: take the middle sample.
    taps.start[std::size_t(i)] = first + n / 2;
    taps.count[std::size_t(i)] = 1;
    out[0] = kWeightOne;
    taps.maxCount = std::max(taps.maxCount, 1);
    return;
  }
  fixed.resize(std::size_t(n));
  int total = 0, largest = 0;
  for (int t = 0; t < n; ++t) {
    fixed[std::size_t(t)] = int(std::lround(w[std::size_t(t)] / sum * kWeightOne));
    total += fixed[std::size_t(t)];
    if (fixed[std::size_t(t)] > fixed[std::size_t(largest)]) largest = t;
  }
  fixed[std::size_t(largest)] += kWeightOne - total;
  int b = 0, e = n;
  while (b < e - 1 && fixed[std::size_t(b)] == 0) ++b;
  while (e - 1 > b && fixed[std::size_t(e - 1)] == 0) --e;
  taps.start[std::size_t(i)] = first + b;
  taps.count[std::size_t(i)] = e - b;
  for (int t = b; t < e; ++t)
    out[t - b] = std::int16_t(std::clamp(fixed[std::size_t(t)], -32767, 32767));
  taps.maxCount = std::max(taps.maxCount, e - b);
}

// Taps for destination indices first .. first + n - 1 of a dstLen-long
// destination span fed from the srcLen-long source span at srcStart; samples
// are clamped to lo .. hi.
TAxisTaps BuildTaps(TStretchFilter filter, int dstLen, int first, int n, int srcStart, int srcLen,
                    int lo, int hi) {
  TAxisTaps taps;
  taps.start.resize(std::size_t(n));
  taps.count.resize(std::size_t(n));
  const double scale = double(srcLen) / dstLen;
  const bool identity = srcLen == dstLen;
  const bool box = filter == TStretchFilter::Draft;
  // Shrinking widens the kernel by the scale factor so that every source
  // pixel contributes (area-correct reduction).
  const double widen = std::max(scale, 1.0);
  const double radius = KernelRadius(filter) * widen;

  int bound = 1;
  if (!identity) bound = box ? int(std::ceil(scale)) + 2 : int(std::ceil(2.0 * radius)) + 2;
  bound = std::min(bound, hi - lo + 1);
  taps.stride = (bound + 2) & ~1;
  taps.weights.assign(std::size_t(n) * taps.stride, 0);

  std::vector<double> w;
  std::vector<int> fixed;
  for (int i = 0; i < n; ++i) {
    const int rel = first + i;
    if (identity) {
      const int j = std::clamp(srcStart + rel, lo, hi);
      taps.start[std::size_t(i)] = j;
      taps.count[std::size_t(i)] = 1;
      taps.weights[std::size_t(i) * taps.stride] = kWeightOne;
      taps.maxCount = std::max(taps.maxCount, 1);
      continue;
    }
    // Unclamped source index range under the kernel and its weights.
    std::int64_t jmin, jmax;
    double a = 0.0, b = 0.0, u = 0.0;
    if (box) {
      // Draft: exact coverage of the destination pixel's footprint.
      a = srcStart + rel * scale;
      b = srcStart + (rel + 1) * scale;
      jmin = std::int64_t(std::floor(a));
      jmax = std::int64_t(std::ceil(b)) - 1;
    } else {
      u = srcStart + (rel + 0.5) * scale - 0.5;
      jmin = std::int64_t(std::floor(u - radius)) + 1;
      jmax = std::int64_t(std::ceil(u + radius)) - 1;
    }
    if (jmax < jmin) jmax = jmin;
    std::int64_t cl = std::max<std::int64_t>(jmin, lo), ch = std::min<std::int64_t>(jmax, hi);
    if (cl > ch) cl = ch = (jmax < lo) ? lo : hi;
    w.assign(std::size_t(ch - cl + 1), 0.0);
    for (std::int64_t j = jmin; j <= jmax; ++j) {
      double v;
      if (box)
        v = std::max(0.0, std::min(b, double(j + 1)) - std::max(a, double(j)));
      else
        v = KernelValue(filter, (double(j) - u) / widen);
      w[std::size_t(std::clamp(j, cl, ch) - cl)] += v;
    }
    StoreWeights(taps, i, int(cl), w, fixed);
  }
  return taps;
}

// ---------------------------------------------------------------------------
// The two passes. Both compute exact integer sums, so the vector and the
// plain versions give the same results.

[[maybe_unused]] std::int16_t Saturate16(std::int32_t v) {
  return std::int16_t(std::clamp(v, -32768, 32767));
}

// One source row into n intermediate pixels (B, G, R, A as int16 each).
void HorizontalPass(const TColor32* row, const TAxisTaps& tx, int n, std::int16_t* out) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (kShiftH - 1));
  for (int i = 0; i < n; ++i) {
    const TColor32* p = row + tx.start[std::size_t(i)];
    const std::int16_t* w = tx.weights.data() + std::size_t(i) * tx.stride;
    const int cnt = tx.count[std::size_t(i)];
    __m128i acc = zero;
    int t = 0;
    for (; t + 2 <= cnt; t += 2) {
      // B0 G0 R0 A0 B1 G1 R1 A1 -> B0 B1 G0 G1 R0 R1 A0 A1 as 16-bit lanes,
      // then pairwise multiply-add with (w0, w1).
      __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + t));
      px = _mm_unpacklo_epi8(_mm_unpacklo_epi8(px, _mm_srli_si128(px, 4)), zero);
      std::int32_t pair;
      std::memcpy(&pair, w + t, sizeof pair);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(pair)));
    }
    if (t < cnt) {
      // Last odd tap: the weight after it is the zero padding.
      __m128i px = _mm_cvtsi32_si128(int(p[t]));
      px = _mm_unpacklo_epi16(_mm_unpacklo_epi8(px, zero), zero);
      std::int32_t pair;
      std::memcpy(&pair, w + t, sizeof pair);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(pair)));
    }
    acc = _mm_srai_epi32(_mm_add_epi32(acc, round), kShiftH);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packs_epi32(acc, acc));
  }
#else
  for (int i = 0; i < n; ++i) {
    const TColor32* p = row + tx.start[std::size_t(i)];
    const std::int16_t* w = tx.weights.data() + std::size_t(i) * tx.stride;
    const int cnt = tx.count[std::size_t(i)];
    std::int32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int t = 0; t < cnt; ++t) {
      const std::int32_t wt = w[t];
      const TColor32 c = p[t];
      s0 += wt * std::int32_t(c & 0xFF);
      s1 += wt * std::int32_t((c >> 8) & 0xFF);
      s2 += wt * std::int32_t((c >> 16) & 0xFF);
      s3 += wt * std::int32_t(c >> 24);
    }
    constexpr std::int32_t r = 1 << (kShiftH - 1);
    out[4 * i + 0] = Saturate16((s0 + r) >> kShiftH);
    out[4 * i + 1] = Saturate16((s1 + r) >> kShiftH);
    out[4 * i + 2] = Saturate16((s2 + r) >> kShiftH);
    out[4 * i + 3] = Saturate16((s3 + r) >> kShiftH);
  }
#endif
}

// Combines `cnt` intermediate rows with weights w into width (even) pixels.
void VerticalPass(const std::int16_t* const* rows, const std::int16_t* w, int cnt, int width,
                  TColor32* out) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (kShiftV - 1));
  for (int x = 0; x < width; x += 2) {
    __m128i acc0 = zero, acc1 = zero;
    int t = 0;
    for (; t + 2 <= cnt; t += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + 4 * x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + 4 * x));
      std::int32_t pair;
      std::memcpy(&pair, w + t, sizeof pair);
      const __m128i ww = _mm_set1_epi32(pair);
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), ww));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), ww));
    }
    if (t < cnt) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + 4 * x));
      std::int32_t pair;
      std::memcpy(&pair, w + t, sizeof pair);
      const __m128i ww = _mm_set1_epi32(pair);
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(a, zero), ww));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(a, zero), ww));
    }
    acc0 = _mm_srai_epi32(_mm_add_epi32(acc0, round), kShiftV);
    acc1 = _mm_srai_epi32(_mm_add_epi32(acc1, round), kShiftV);
    const __m128i v = _mm_packs_epi32(acc0, acc1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v, v));
  }
#else
  for (int x = 0; x < width; ++x) {
    std::int32_t s[4] = {0, 0, 0, 0};
    for (int t = 0; t < cnt; ++t)
      for (int c = 0; c < 4; ++c) s[c] += std::int32_t(w[t]) * rows[t][4 * x + c];
    TColor32 px = 0;
    for (int c = 0; c < 4; ++c) {
      const std::int32_t v = std::clamp((s[c] + (1 << (kShiftV - 1))) >> kShiftV, 0, 255);
      px |= TColor32(v) << (8 * c);
    }
    out[x] = px;
  }
#endif
}

// Puts one finished row segment down per the source's draw mode.
void PutRow(TColor32* dst, const TColor32* row, int n, const TDrawStyle& style) {
  if (style.Mode == TDrawMode::Opaque) {
    std::memcpy(dst, row, std::size_t(n) * sizeof(TColor32));
  } else {
    for (int x = 0; x < n; ++x) dst[x] = BlendPixel(row[x], dst[x], style.MasterAlpha);
  }
}

void DrawNearest(TBitmap32& dst, const TRect& dstRect, const TRect& srcRect, const TBitmap32& src,
                 const TDrawStyle& style, const TRect& sr, const TRect& dc) {
  const int nx = dc.Width(), ny = dc.Height();
  const std::vector<int> xs = NearestIndices(dstRect.Width(), dc.Left - dstRect.Left, nx,
                                             srcRect.Left, srcRect.Width(), sr.Left, sr.Right - 1);
  const std::vector<int> ys = NearestIndices(dstRect.Height(), dc.Top - dstRect.Top, ny,
                                             srcRect.Top, srcRect.Height(), sr.Top, sr.Bottom - 1);
  // A run of consecutive source columns can be copied as a block.
  const bool contiguous = xs.back() - xs.front() == nx - 1;
  std::vector<TColor32> line(contiguous ? 0 : std::size_t(nx));
  for (int y = 0; y < ny; ++y) {
    const TColor32* s = src.ScanLine(ys[std::size_t(y)]);
    const TColor32* row = s + xs.front();
    if (!contiguous) {
      for (int x = 0; x < nx; ++x) line[std::size_t(x)] = s[xs[std::size_t(x)]];
      row = line.data();
    }
    PutRow(dst.ScanLine(dc.Top + y) + dc.Left, row, nx, style);
  }
}

void DrawResampled(TBitmap32& dst, const TRect& dstRect, const TRect& srcRect,
                   const TBitmap32& src, const TDrawStyle& style, const TRect& sr,
                   const TRect& dc) {
  const TStretchFilter filter = style.Filter;
  const int nx = dc.Width(), ny = dc.Height();
  const TAxisTaps tx = BuildTaps(filter, dstRect.Width(), dc.Left - dstRect.Left, nx,
                                 srcRect.Left, srcRect.Width(), sr.Left, sr.Right - 1);
  const TAxisTaps ty = BuildTaps(filter, dstRect.Height(), dc.Top - dstRect.Top, ny, srcRect.Top,
                                 srcRect.Height(), sr.Top, sr.Bottom - 1);

  // Intermediate rows live in a ring large enough for the rows of one
  // destination row; each slot remembers which source row it holds.
  const int width = (nx + 1) & ~1;
  const std::size_t rowLen = std::size_t(width) * 4;
  const int cap = ty.maxCount;
  std::vector<std::int16_t> ring(rowLen * std::size_t(cap), 0);
  std::vector<int> slotRow(static_cast<std::size_t>(cap), INT_MIN);
  std::vector<const std::int16_t*> rows(static_cast<std::size_t>(cap));
  std::vector<TColor32> line(static_cast<std::size_t>(width));

  for (int y = 0; y < ny; ++y) {
    const int start = ty.start[std::size_t(y)], cnt = ty.count[std::size_t(y)];
    for (int t = 0; t < cnt; ++t) {
      const int k = start + t;
      const std::size_t slot = std::size_t((k - sr.Top) % cap);
      std::int16_t* r = ring.data() + slot * rowLen;
      if (slotRow[slot] != k) {
        HorizontalPass(src.ScanLine(k), tx, nx, r);
        slotRow[slot] = k;
      }
      rows[std::size_t(t)] = r;
    }
    VerticalPass(rows.data(), ty.weights.data() + std::size_t(y) * ty.stride, cnt, width,
                 line.data());
    PutRow(dst.ScanLine(dc.Top + y) + dc.Left, line.data(), nx, style);
  }
}

}  // namespace

void TBitmap32::Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32& src) {
  Draw(dstRect, srcRect, src, TDrawStyle{src.DrawMode, src.MasterAlpha, src.StretchFilter});
}

void TBitmap32::Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32& src,
                     const TDrawStyle& style) {
  if (Empty() || src.Empty() || dstRect.IsEmpty() || srcRect.IsEmpty()) return;
  const TRect sr = Intersect(srcRect, src.BoundsRect());
  const TRect dc = Intersect(dstRect, BoundsRect());
  if (sr.IsEmpty() || dc.IsEmpty()) return;
  if (&src == this) {
    const TBitmap32 copy(src);
    Draw(dstRect, srcRect, copy, style);
    return;
  }
  const bool sameSize =
      dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height();
  if (sameSize || !IsResampling(style.Filter))
    DrawNearest(*this, dstRect, srcRect, src, style, sr, dc);
  else
    DrawResampled(*this, dstRect, srcRect, src, style, sr, dc);
}

void TBitmap32::Draw(int x, int y, const TBitmap32& src) {
  Draw(TRect{x, y, x + src.Width(), y + src.Height()}, src.BoundsRect(), src);
}

}  // namespace zb
