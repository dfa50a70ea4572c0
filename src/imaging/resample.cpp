// SPDX-License-Identifier: GPL-3.0-or-later
// The halftone stretch: exact area averaging for reductions, linear blending
// between pixel centres for enlargements, decided per axis. All arithmetic
// is in whole numbers: the weights of one destination pixel add up to a
// fixed denominator, and the only rounding is the final division, so the
// result is the exact coverage-weighted mean rounded to nearest (halves up)
// and the same on every machine.
#include "resample.h"

#include "foundation/cpu_features.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zb {
namespace {

// How one destination index of an axis reads the source: `count` source
// indices from `start`, the first weighted `first`, the inner ones `mid`,
// the last `last` (a single one gets `first`).
struct TSpan {
  int start = 0;
  int count = 1;
  std::uint32_t first = 0, mid = 0, last = 0;
};

struct TAxis {
  std::vector<TSpan> spans;
  std::uint32_t denom = 1;  // sum of the weights of every span
};

TAxis BuildAxis(int s, int d) {
  TAxis axis;
  axis.spans.resize(std::size_t(d));
  if (d == s) {
    for (int i = 0; i < d; ++i) axis.spans[std::size_t(i)] = TSpan{i, 1, 1, 0, 0};
  } else if (d < s) {
    // In units of 1/d source pixel, source pixel j covers [j*d, (j+1)*d) and
    // destination pixel i covers [i*s, (i+1)*s); weights are the overlaps.
    axis.denom = std::uint32_t(s);
    for (int i = 0; i < d; ++i) {
      const std::int64_t a = std::int64_t(i) * s, b = a + s;
      const int j0 = int(a / d), j1 = int((b - 1) / d);
      TSpan& sp = axis.spans[std::size_t(i)];
      sp.start = j0;
      sp.count = j1 - j0 + 1;
      if (sp.count == 1) {
        sp.first = std::uint32_t(s);
      } else {
        sp.first = std::uint32_t((j0 + 1) * std::int64_t(d) - a);
        sp.mid = std::uint32_t(d);
        sp.last = std::uint32_t(b - j1 * std::int64_t(d));
      }
    }
  } else {
    // Destination centre i + 1/2 sits at source position (2i+1)s/(2d) - 1/2
    // (pixel centres at whole numbers): blend the two centres around it.
    const std::int64_t twoD = 2 * std::int64_t(d);
    axis.denom = std::uint32_t(twoD);
    for (int i = 0; i < d; ++i) {
      const std::int64_t x = (2 * std::int64_t(i) + 1) * s - d;
      TSpan& sp = axis.spans[std::size_t(i)];
      sp.first = std::uint32_t(twoD);
      if (x <= 0) {
        sp.start = 0;
      } else {
        const std::int64_t j0 = x / twoD, f = x % twoD;
        if (j0 >= s - 1) {
          sp.start = s - 1;
        } else {
          sp.start = int(j0);
          if (f != 0) {
            sp.count = 2;
            sp.first = std::uint32_t(twoD - f);
            sp.last = std::uint32_t(f);
          }
        }
      }
    }
  }
  return axis;
}

// Per-channel sums (B, G, R, A) of n pixels.
void SumPixels(const TColor32* p, int n, std::uint32_t sums[4]) {
  std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int i = 0;
#if defined(__SSE2__)
  if (n >= 4) {
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    while (n - i >= 4) {
      // 16-bit lanes take one byte per step: flush them before 257 steps.
      const int stop = i + std::min((n - i) & ~3, 4 * 256);
      __m128i lo = zero, hi = zero;
      for (; i < stop; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
        hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
      }
      total = _mm_add_epi32(total, _mm_unpacklo_epi16(lo, zero));
      total = _mm_add_epi32(total, _mm_unpackhi_epi16(lo, zero));
      total = _mm_add_epi32(total, _mm_unpacklo_epi16(hi, zero));
      total = _mm_add_epi32(total, _mm_unpackhi_epi16(hi, zero));
    }
    alignas(16) std::uint32_t t[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(t), total);
    s0 = t[0];
    s1 = t[1];
    s2 = t[2];
    s3 = t[3];
  }
#endif
  for (; i < n; ++i) {
    const TColor32 c = p[i];
    s0 += c & 0xFF;
    s1 += (c >> 8) & 0xFF;
    s2 += (c >> 16) & 0xFF;
    s3 += c >> 24;
  }
  sums[0] = s0;
  sums[1] = s1;
  sums[2] = s2;
  sums[3] = s3;
}

// One source row into the weighted per-channel sums of every destination
// column (4 values per column; each at most denom * 255).
void SumRow(const TColor32* row, const TAxis& ax, std::uint32_t* h) {
  for (const TSpan& sp : ax.spans) {
    const TColor32* p = row + sp.start;
    const TColor32 c0 = p[0];
    std::uint32_t b = sp.first * (c0 & 0xFF), g = sp.first * ((c0 >> 8) & 0xFF),
                  r = sp.first * ((c0 >> 16) & 0xFF), a = sp.first * (c0 >> 24);
    if (sp.count > 1) {
      const TColor32 c1 = p[sp.count - 1];
      b += sp.last * (c1 & 0xFF);
      g += sp.last * ((c1 >> 8) & 0xFF);
      r += sp.last * ((c1 >> 16) & 0xFF);
      a += sp.last * (c1 >> 24);
      if (sp.count > 2) {
        std::uint32_t s[4];
        SumPixels(p + 1, sp.count - 2, s);
        b += sp.mid * s[0];
        g += sp.mid * s[1];
        r += sp.mid * s[2];
        a += sp.mid * s[3];
      }
    }
    h[0] = b;
    h[1] = g;
    h[2] = r;
    h[3] = a;
    h += 4;
  }
}

// Rounded division of sums by their fixed denominator d (every sum is at
// most 255 * d). For d below 2^24: multiplication by the reciprocal scaled by
// 2^40, exact or one too large, then corrected.
class TSmallDivider {
 public:
  explicit TSmallDivider(std::uint64_t d)
      : d_(d), half_(d / 2), m_(((std::uint64_t(1) << 40) + d - 1) / d) {}
  std::uint8_t Round(std::uint64_t v) const {
    v += half_;
    std::uint64_t q = (v * m_) >> 40;
    q -= q * d_ > v;
    return std::uint8_t(q);
  }

 private:
  std::uint64_t d_, half_, m_;
};

// Any d: a floating estimate, off by at most one while the sums stay below
// 2^53, corrected both ways.
class TLargeDivider {
 public:
  explicit TLargeDivider(std::uint64_t d) : d_(d), half_(d / 2), inv_(1.0 / double(d)) {}
  std::uint8_t Round(std::uint64_t v) const {
    v += half_;
    std::uint64_t q = std::uint64_t(std::int64_t(double(std::int64_t(v)) * inv_));
    q -= q * d_ > v;
    q += (q + 1) * d_ <= v;
    return std::uint8_t(q);
  }

 private:
  std::uint64_t d_, half_;
  double inv_;
};

// The stretch of a sw x sh source, read row by row through rowAt(k) (a
// pointer to the first of sw pixels), into dw x dh pixels handed row by row
// to put(l, pixels). Acc holds the per-channel sums of one destination row.
template <class Acc, class RowAt, class Put>
void HalftoneWith(const TAxis& ax, const TAxis& ay, int dw, int dh, RowAt& rowAt, Put& put) {
  using TDivider =
      std::conditional_t<std::is_same_v<Acc, std::uint32_t>, TSmallDivider, TLargeDivider>;
  const TDivider div(std::uint64_t(ax.denom) * ay.denom);
  const std::size_t n = std::size_t(dw) * 4;

  // The column sums of the two source rows used last: neighbouring
  // destination rows share at most those.
  std::vector<std::uint32_t> cache(2 * n);
  int cachedRow[2] = {-1, -1};
  int recent = 0;
  auto sumsOf = [&](int k) -> const std::uint32_t* {
    for (int s = 0; s < 2; ++s)
      if (cachedRow[s] == k) {
        recent = s;
        return cache.data() + std::size_t(s) * n;
      }
    recent = 1 - recent;
    std::uint32_t* h = cache.data() + std::size_t(recent) * n;
    SumRow(rowAt(k), ax, h);
    cachedRow[recent] = k;
    return h;
  };

  std::vector<Acc> acc(n);
  std::vector<std::uint8_t> bytes(n);
  std::vector<TColor32> line(static_cast<std::size_t>(dw));
  for (int l = 0; l < dh; ++l) {
    const TSpan& sp = ay.spans[std::size_t(l)];
    {
      const Acc w = sp.first;
      const std::uint32_t* h = sumsOf(sp.start);
      for (std::size_t i = 0; i < n; ++i) acc[i] = w * h[i];
    }
    for (int t = 1; t < sp.count; ++t) {
      const Acc w = t == sp.count - 1 ? sp.last : sp.mid;
      const std::uint32_t* h = sumsOf(sp.start + t);
      for (std::size_t i = 0; i < n; ++i) acc[i] += w * h[i];
    }
    // Channel sums are kept in byte order, so the quotients form the pixels.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = div.Round(acc[i]);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(line.data(), bytes.data(), n);
    } else {
      for (std::size_t x = 0; x < std::size_t(dw); ++x)
        line[x] = Color32(bytes[4 * x + 2], bytes[4 * x + 1], bytes[4 * x], bytes[4 * x + 3]);
    }
    put(l, line.data());
  }
}

// A source row's bytes times a weight, into (set) or added to the column
// sums: one loop, which the compiler makes a vector loop for the plain
// processor and, inlined into the AVX2 form, for AVX2.
template <bool Set>
[[gnu::always_inline]] inline void WeightedRowLoop(const std::uint8_t* __restrict row, std::size_t m,
                                                   std::uint32_t w, std::uint32_t* __restrict cols) {
  for (std::size_t i = 0; i < m; ++i) {
    if constexpr (Set)
      cols[i] = w * row[i];
    else
      cols[i] += w * row[i];
  }
}
#if defined(__x86_64__) || defined(__i386__)
template <bool Set>
__attribute__((target("avx2"))) void WeightedRowAvx2(const std::uint8_t* row, std::size_t m, std::uint32_t w,
                                                     std::uint32_t* cols) {
  WeightedRowLoop<Set>(row, m, w, cols);
}
#endif
template <bool Set>
void WeightedRow(const std::uint8_t* row, std::size_t m, std::uint32_t w, std::uint32_t* cols) {
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx2()) return WeightedRowAvx2<Set>(row, m, w, cols);
#endif
  WeightedRowLoop<Set>(row, m, w, cols);
}

// The column sums of one destination row along the spans of the x axis, four
// bytes of a pixel at a time.
void SumColumns(const std::uint32_t* cols, const TAxis& ax, std::uint32_t* h) {
  for (const TSpan& sp : ax.spans) {
    const std::uint32_t* p = cols + 4 * std::size_t(sp.start);
    std::uint32_t a[4];
    for (std::size_t ch = 0; ch < 4; ++ch) a[ch] = sp.first * p[ch];
    if (sp.count > 1) {
      const std::uint32_t* q = p + 4 * std::size_t(sp.count - 1);
      for (std::size_t ch = 0; ch < 4; ++ch) a[ch] += sp.last * q[ch];
      if (sp.count > 2) {
        std::uint32_t t[4] = {0, 0, 0, 0};
        for (const std::uint32_t* c = p + 4; c != q; c += 4)
          for (std::size_t ch = 0; ch < 4; ++ch) t[ch] += c[ch];
        for (std::size_t ch = 0; ch < 4; ++ch) a[ch] += sp.mid * t[ch];
      }
    }
    for (std::size_t ch = 0; ch < 4; ++ch) h[ch] = a[ch];
    h += 4;
  }
}

// The same stretch with the sums taken the other way round, for reductions
// of the rows: each destination row's source rows are weighted and added
// byte by byte (a vector loop), then those column sums are summed along the
// x spans. The sums are the same whole numbers, so are the pixels; but a
// source row is read once or twice instead of being summed along every
// span, which pays where the x spans are short (long ones are summed
// faster a row at a time, sixteen bytes to a step). Only with 32-bit sums.
template <class RowAt, class Put>
void HalftoneColumnsFirst(const TAxis& ax, const TAxis& ay, int sw, int dw, int dh, RowAt& rowAt, Put& put) {
  const TSmallDivider div(std::uint64_t(ax.denom) * ay.denom);
  const std::size_t m = std::size_t(sw) * 4, n = std::size_t(dw) * 4;
  std::vector<std::uint32_t> cols(m), acc(n);
  std::vector<TColor32> line(static_cast<std::size_t>(dw));
  std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(line.data());
  const auto rowBytes = [&](int k) { return reinterpret_cast<const std::uint8_t*>(rowAt(k)); };
  for (int l = 0; l < dh; ++l) {
    const TSpan& sp = ay.spans[std::size_t(l)];
    WeightedRow<true>(rowBytes(sp.start), m, sp.first, cols.data());
    for (int t = 1; t < sp.count; ++t)
      WeightedRow<false>(rowBytes(sp.start + t), m, t == sp.count - 1 ? sp.last : sp.mid, cols.data());
    SumColumns(cols.data(), ax, acc.data());
    // The sums are in the pixels' byte order, whatever the machine's.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = div.Round(acc[i]);
    put(l, line.data());
  }
}

template <class RowAt, class Put>
void Halftone(int sw, int sh, int dw, int dh, RowAt&& rowAt, Put&& put) {
  const TAxis ax = BuildAxis(sw, dw), ay = BuildAxis(sh, dh);
  // 32-bit sums whenever the largest possible one fits (then d < 2^24).
  if (std::uint64_t(ax.denom) * ay.denom * 255 <= 0xFFFFFFFFu) {
    if (dh < sh && sw <= 24 * dw)
      HalftoneColumnsFirst(ax, ay, sw, dw, dh, rowAt, put);
    else
      HalftoneWith<std::uint32_t>(ax, ay, dw, dh, rowAt, put);
  } else {
    HalftoneWith<std::uint64_t>(ax, ay, dw, dh, rowAt, put);
  }
}

// Row readers and writers for the two pixel formats.
struct TRows32 {
  const TBitmap32& bmp;
  int left, top;
  const TColor32* operator()(int k) const { return bmp.ScanLine(top + k) + left; }
};

struct TRows24 {
  const TBitmap24& bmp;
  std::vector<TColor32> line = std::vector<TColor32>(std::size_t(bmp.Width()));
  const TColor32* operator()(int k) {
    const std::uint8_t* s = bmp.ScanLine(k);
    for (int x = 0; x < bmp.Width(); ++x, s += 3) line[std::size_t(x)] = Color32(s[2], s[1], s[0]);
    return line.data();
  }
};

struct TPut32 {
  TBitmap32& bmp;
  void operator()(int l, const TColor32* p) const {
    std::memcpy(bmp.ScanLine(l), p, std::size_t(bmp.Width()) * sizeof(TColor32));
  }
};

struct TPut24 {
  TBitmap24& bmp;
  void operator()(int l, const TColor32* p) const {
    std::uint8_t* d = bmp.ScanLine(l);
    for (int x = 0; x < bmp.Width(); ++x, d += 3) {
      d[0] = std::uint8_t(BlueOf(p[x]));
      d[1] = std::uint8_t(GreenOf(p[x]));
      d[2] = std::uint8_t(RedOf(p[x]));
    }
  }
};

// Replaces the pixels of dst by those of `pixels`, keeping dst's drawing
// settings.
void TakePixels(TBitmap32& dst, TBitmap32&& pixels) {
  const TDrawMode mode = dst.DrawMode;
  const std::uint8_t master = dst.MasterAlpha;
  const TStretchFilter filter = dst.StretchFilter;
  dst = std::move(pixels);
  dst.DrawMode = mode;
  dst.MasterAlpha = master;
  dst.StretchFilter = filter;
}

void Stretch24(const TBitmap24& src, TBitmap24& dst) {
  Halftone(src.Width(), src.Height(), dst.Width(), dst.Height(), TRows24{src}, TPut24{dst});
}

}  // namespace

void HalftoneStretch(const TBitmap32& src, const TRect& srcRect, TBitmap32& dst) {
  if (dst.Empty()) return;
  const TRect r = Intersect(srcRect, src.BoundsRect());
  if (r.IsEmpty()) return;
  if (&src == &dst) {
    const TBitmap32 copy(src);
    HalftoneStretch(copy, r, dst);
    return;
  }
  if (r.Width() == dst.Width() && r.Height() == dst.Height()) {
    for (int y = 0; y < r.Height(); ++y)
      std::memcpy(dst.ScanLine(y), src.ScanLine(r.Top + y) + r.Left,
                  std::size_t(r.Width()) * sizeof(TColor32));
    return;
  }
  Halftone(r.Width(), r.Height(), dst.Width(), dst.Height(), TRows32{src, r.Left, r.Top},
           TPut32{dst});
}

void Resize32(const TBitmap32& src, TBitmap32& dst, int width, int height) {
  if (width <= 0 || height <= 0) {
    dst.SetSize(0, 0);
    return;
  }
  if (&src == &dst) {
    const TBitmap32 copy(src);
    Resize32(copy, dst, width, height);
    return;
  }
  dst.SetSize(width, height);
  HalftoneStretch(src, src.BoundsRect(), dst);
}

void ResizeBitmap(const TBitmap24& src, TBitmap24& dst, int width, int height) {
  if (width <= 0 || height <= 0) {
    dst.SetSize(0, 0);
    return;
  }
  if (&src == &dst) {
    const TBitmap24 copy(src);
    ResizeBitmap(copy, dst, width, height);
    return;
  }
  dst.SetSize(width, height);
  if (!src.Empty()) Stretch24(src, dst);
}

TSize FitSize(int w, int h, const TRect& rect) {
  if (w == 0 || h == 0) return TSize{};
  const double a = double(rect.Width()) / w;
  const double b = double(rect.Height()) / h;
  const double scale = (a > b) ? b : a;
  // The products are taken in extended precision from the double scale and
  // truncated; rounding them to double first can change the last pixel.
  const long double s = scale;
  return TSize{int(truncl((long double)w * s)), int(truncl((long double)h * s))};
}

void FitIntoRect(const TBitmap32& src, TBitmap32& dst, const TRect& rect) {
  if (src.Empty()) return;
  const TSize size = FitSize(src.Width(), src.Height(), rect);
  Resize32(src, dst, size.Width, size.Height);
}

void FitIntoRect(const TBitmap32& src, TBitmap24& dst, const TRect& rect) {
  if (src.Empty()) return;
  const TSize size = FitSize(src.Width(), src.Height(), rect);
  dst.SetSize(size.Width, size.Height);
  if (dst.Empty()) return;
  Halftone(src.Width(), src.Height(), dst.Width(), dst.Height(), TRows32{src, 0, 0}, TPut24{dst});
}

void FitIntoRect(const TBitmap24& src, TBitmap24& dst, const TRect& rect) {
  if (src.Empty()) return;
  const TSize size = FitSize(src.Width(), src.Height(), rect);
  ResizeBitmap(src, dst, size.Width, size.Height);
}

TRect CropRect(int w, int h, int aw, int ah) {
  TRect r{0, 0, w, h};
  if (aw <= 0 || ah <= 0) return r;
  const std::int64_t wa = std::int64_t(w) * ah, ha = std::int64_t(aw) * h;
  if (wa < ha) {
    const int y0 = int((ha - wa) / (2 * std::int64_t(aw)));
    r.Top = y0;
    r.Bottom = h - y0;
  } else if (wa > ha) {
    const int x0 = int((wa - ha) / (2 * std::int64_t(ah)));
    r.Left = x0;
    r.Right = w - x0;
  }
  return r;
}

void CropToAspect(const TBitmap32& src, TBitmap32& dst, int aw, int ah) {
  const TRect r = CropRect(src.Width(), src.Height(), aw, ah);
  TBitmap32 kept(r.Width(), r.Height());
  if (!kept.Empty()) HalftoneStretch(src, r, kept);
  TakePixels(dst, std::move(kept));
}

}  // namespace zb
