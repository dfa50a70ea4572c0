// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/view_pyramid.h"

#include "foundation/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zb {
namespace {

// A pixel's four bytes in four 16-bit lanes (blue lowest), and back.
inline std::uint64_t Spread(TColor32 c) {
  std::uint64_t x = c;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  return x;
}

inline TColor32 Pack(std::uint64_t x) {
  x &= 0x00FF00FF00FF00FFull;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
  x = (x | (x >> 16)) & 0xFFFFFFFFull;
  return TColor32(x);
}

// Rounded means of 4, 2 or 1 pixels.
inline TColor32 Mean4(TColor32 a, TColor32 b, TColor32 c, TColor32 d) {
  return Pack((Spread(a) + Spread(b) + Spread(c) + Spread(d) + 0x0002000200020002ull) >> 2);
}
inline TColor32 Mean2(TColor32 a, TColor32 b) {
  return Pack((Spread(a) + Spread(b) + 0x0001000100010001ull) >> 1);
}

// Rows [top, bottom) of the dst part [left, right), read from two src rows each.
void HalveRows(const TBitmap32& src, TBitmap32& dst, int left, int right, int top, int bottom) {
  const int sw = src.Width(), sh = src.Height();
  for (int j = top; j < bottom; ++j) {
    const int y0 = 2 * j, y1 = std::min(2 * j + 1, sh - 1);
    const TColor32* a = src.ScanLine(y0);
    const TColor32* b = src.ScanLine(y1);
    TColor32* d = dst.ScanLine(j);
    int i = left;
    // Whole 2 x 2 blocks: both columns inside the source.
    const int wholeEnd = std::min(right, sw / 2);
    if (y1 != y0) {
#if defined(__SSE2__)
      const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
      for (; i + 2 <= wholeEnd; i += 2) {
        const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * i));
        const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * i));
        __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(ra, zero), _mm_unpacklo_epi8(rb, zero));
        __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(ra, zero), _mm_unpackhi_epi8(rb, zero));
        lo = _mm_add_epi16(lo, _mm_srli_si128(lo, 8));
        hi = _mm_add_epi16(hi, _mm_srli_si128(hi, 8));
        __m128i sum = _mm_unpacklo_epi64(lo, hi);
        sum = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(sum, zero));
      }
#endif
      for (; i < wholeEnd; ++i) d[i] = Mean4(a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1]);
      // The last column of an odd side.
      for (; i < right; ++i) d[i] = Mean2(a[2 * i], b[2 * i]);
    } else {
      // The last row of an odd side.
      for (; i < wholeEnd; ++i) d[i] = Mean2(a[2 * i], a[2 * i + 1]);
      for (; i < right; ++i) d[i] = a[2 * i];
    }
  }
}

}  // namespace

TSize HalvedSize(int width, int height) {
  return TSize{(std::max(width, 0) + 1) / 2, (std::max(height, 0) + 1) / 2};
}

void HalveArea(const TBitmap32& src, TBitmap32& dst, const TRect& area) {
  const TRect a = Intersect(area, dst.BoundsRect());
  if (a.IsEmpty()) return;
  // Large areas (a whole level) are shared among threads in bands of rows.
  const std::int64_t pixels = std::int64_t(a.Width()) * a.Height();
  if (pixels < (1 << 22)) {
    HalveRows(src, dst, a.Left, a.Right, a.Top, a.Bottom);
    return;
  }
  ParallelFor(a.Height(), std::max(1, (1 << 19) / a.Width()), [&](std::int64_t b, std::int64_t e) {
    HalveRows(src, dst, a.Left, a.Right, a.Top + int(b), a.Top + int(e));
  });
}

void TViewPyramid::Invalidate() {
  whole_ = true;
  changed_.clear();
}

void TViewPyramid::Invalidate(const TRect& area) {
  if (whole_ || area.IsEmpty()) return;
  changed_.push_back(area);
}

void TViewPyramid::Update(const TBitmap32& canvas) {
  const TSize size{canvas.Width(), canvas.Height()};
  if (size != canvas_) whole_ = true;
  if (whole_) {
    canvas_ = size;
    levels_.clear();
    const TBitmap32* from = &canvas;
    while (std::max(from->Width(), from->Height()) > kSmallestSide) {
      const TSize h = HalvedSize(from->Width(), from->Height());
      TBitmap32 level;
      level.SetSize(h.Width, h.Height);
      HalveArea(*from, level, level.BoundsRect());
      levels_.push_back(std::move(level));
      from = &levels_.back();
    }
    whole_ = false;
    changed_.clear();
    return;
  }
  for (const TRect& area : changed_) {
    TRect r = Intersect(area, canvas.BoundsRect());
    for (std::size_t k = 0; k < levels_.size() && !r.IsEmpty(); ++k) {
      // The pixels above r at the next level.
      r = TRect{r.Left / 2, r.Top / 2, (r.Right + 1) / 2, (r.Bottom + 1) / 2};
      HalveArea(k == 0 ? canvas : levels_[k - 1], levels_[k], r);
    }
  }
  changed_.clear();
}

int TViewPyramid::LevelFor(double zoom) const {
  int k = 0;
  while (k < LevelCount() && std::ldexp(zoom, k + 1) <= 1.0 + 1e-12) ++k;
  return k;
}

std::size_t TViewPyramid::Bytes() const {
  std::size_t bytes = 0;
  for (const TBitmap32& l : levels_) bytes += std::size_t(l.Width()) * std::size_t(l.Height()) * 4;
  return bytes;
}

// ---------------------------------------------------------------------------

namespace {

// How one output index of an axis reads the source: `count` source indices
// from `start` with weights (in 256ths) adding up to 256.
struct TTap {
  int start = 0, count = 0;
  std::uint32_t weight[8] = {};
};

// Output index i (content pixel first + i) covers source [c / s, (c + 1) / s),
// cut to the source's n pixels; each source pixel weighs its share of that.
std::vector<TTap> BuildTaps(std::int64_t first, int count, double s, int n) {
  std::vector<TTap> taps(std::size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    const double c = double(first + i);
    const double a = std::clamp(c / s, 0.0, double(n)), b = std::clamp((c + 1) / s, 0.0, double(n));
    TTap& t = taps[std::size_t(i)];
    if (!(b > a)) {  // past the source: the nearest pixel
      t.start = std::clamp(int(a), 0, n - 1);
      t.count = 1;
      t.weight[0] = 256;
      continue;
    }
    const int j0 = int(std::floor(a)), j1 = std::min(int(std::ceil(b)) - 1, n - 1);
    t.start = j0;
    t.count = std::min(j1 - j0 + 1, 8);
    // Cumulative shares rounded at each boundary, so the weights add up to 256.
    const auto share = [&](double x) { return std::uint32_t(std::lround(256.0 * (x - a) / (b - a))); };
    std::uint32_t before = 0;
    for (int k = 0; k < t.count; ++k) {
      const double end = k == t.count - 1 ? b : std::min(double(j0 + k + 1), b);
      const std::uint32_t upto = k == t.count - 1 ? 256 : share(end);
      t.weight[k] = upto - before;
      before = upto;
    }
  }
  return taps;
}

// One source row through the horizontal taps: per output pixel the weighted
// sums of its four channels in 16-bit lanes (each at most 256 * 255). The
// source pixels the taps read are spread into lanes once.
void FilterRow(const TColor32* row, const std::vector<TTap>& taps, std::vector<std::uint64_t>& spread,
               std::uint64_t* out) {
  if (taps.empty()) return;
  const int first = taps.front().start, last = taps.back().start + taps.back().count;
  spread.resize(std::size_t(last - first));
  for (int x = first; x < last; ++x) spread[std::size_t(x - first)] = Spread(row[x]);
  const std::uint64_t* p = spread.data() - first;
  for (const TTap& t : taps) {
    const std::uint64_t* q = p + t.start;
    std::uint64_t sum = t.weight[0] * q[0];
    for (int k = 1; k < t.count; ++k) sum += t.weight[k] * q[k];
    *out++ = sum;
  }
}

// Output rows [top, bottom) of the reduced view.
void DrawReducedRows(const TBitmap32& src, const std::vector<TTap>& tx, const std::vector<TTap>& ty, int top,
                     int bottom, TBitmap32& out) {
  const int w = int(tx.size());
  // The filtered source rows last used; neighbouring output rows share some.
  constexpr int kCached = 8;
  std::vector<std::uint64_t> cache(std::size_t(kCached) * std::size_t(w)), spread;
  int cachedRow[kCached];
  std::fill(std::begin(cachedRow), std::end(cachedRow), -1);
  const auto filtered = [&](int y) -> const std::uint64_t* {
    std::uint64_t* slot = cache.data() + std::size_t(y % kCached) * std::size_t(w);
    if (cachedRow[y % kCached] != y) {
      FilterRow(src.ScanLine(y), tx, spread, slot);
      cachedRow[y % kCached] = y;
    }
    return slot;
  };
  constexpr std::uint64_t kLanes = 0x0000FFFF0000FFFFull;  // two 32-bit lanes
  constexpr std::uint64_t kHalf = 0x0000800000008000ull;   // 1/2 in 65536ths
  std::vector<const std::uint64_t*> rows(8);
  for (int j = top; j < bottom; ++j) {
    const TTap& t = ty[std::size_t(j)];
    for (int k = 0; k < t.count; ++k) rows[std::size_t(k)] = filtered(t.start + k);
    TColor32* d = out.ScanLine(j);
    for (int i = 0; i < w; ++i) {
      // Blue and red in one word, green and alpha in the other; each lane at
      // most 256 * 256 * 255.
      std::uint64_t br = kHalf, ga = kHalf;
      for (int k = 0; k < t.count; ++k) {
        const std::uint64_t v = rows[std::size_t(k)][i];
        br += t.weight[k] * (v & kLanes);
        ga += t.weight[k] * ((v >> 16) & kLanes);
      }
      br = (br >> 16) & kLanes;
      ga = (ga >> 16) & kLanes;
      d[i] = Pack(br | (ga << 16)) | 0xFF000000u;
    }
  }
}

void DrawReduced(const TBitmap32& src, double s, const TRect& content, TBitmap32& out) {
  const int w = content.Width(), h = content.Height();
  const std::vector<TTap> tx = BuildTaps(content.Left, w, s, src.Width());
  const std::vector<TTap> ty = BuildTaps(content.Top, h, s, src.Height());
  // A large view is shared among threads in bands of rows.
  if (std::int64_t(w) * h < (1 << 18)) {
    DrawReducedRows(src, tx, ty, 0, h, out);
    return;
  }
  ParallelFor(h, std::max(1, (1 << 16) / std::max(w, 1)),
              [&](std::int64_t b, std::int64_t e) { DrawReducedRows(src, tx, ty, int(b), int(e), out); });
}

void DrawSharp(const TBitmap32& canvas, double zoom, const TRect& content, TBitmap32& out) {
  const int w = content.Width(), h = content.Height();
  const int cw = canvas.Width(), ch = canvas.Height();
  std::vector<int> column(std::size_t(std::max(w, 0)));
  for (int i = 0; i < w; ++i) column[std::size_t(i)] = std::clamp(MosaicAt(content.Left + i, zoom), 0, cw - 1);
  const bool same = zoom == 1.0;
  for (int j = 0; j < h; ++j) {
    const TColor32* s = canvas.ScanLine(std::clamp(MosaicAt(content.Top + j, zoom), 0, ch - 1));
    TColor32* d = out.ScanLine(j);
    if (same) {
      for (int i = 0; i < w; ++i) d[i] = s[content.Left + i] | 0xFF000000u;
    } else {
      for (int i = 0; i < w; ++i) d[i] = s[column[std::size_t(i)]] | 0xFF000000u;
    }
  }
}

}  // namespace

void DrawView(const TBitmap32& canvas, TViewPyramid& pyramid, const TViewState& view, TSize panel,
              TBitmap32& out) {
  const TSize size{canvas.Width(), canvas.Height()};
  TRect content = VisibleContentRect(view, panel, size);
  if (content.IsEmpty() || canvas.Empty() || content.Left < 0 || content.Top < 0) {
    out.SetSize(0, 0);
    return;
  }
  out.SetSize(content.Width(), content.Height());
  if (view.Zoom >= 1.0) {
    DrawSharp(canvas, view.Zoom, content, out);
    return;
  }
  pyramid.Update(canvas);
  const int k = pyramid.LevelFor(view.Zoom);
  DrawReduced(k == 0 ? canvas : pyramid.Level(k), std::ldexp(view.Zoom, k), content, out);
}

void DrawOverviewPicture(const TBitmap32& canvas, TViewPyramid& pyramid, TSize picture, TBitmap32& out) {
  out.SetSize(picture.Width, picture.Height);
  if (canvas.Empty() || out.Empty()) return;
  pyramid.Update(canvas);
  int k = 0;
  while (k < pyramid.LevelCount() && pyramid.Level(k + 1).Width() >= 2 * picture.Width &&
         pyramid.Level(k + 1).Height() >= 2 * picture.Height)
    ++k;
  const TBitmap32& from = k == 0 ? canvas : pyramid.Level(k);
  HalftoneStretch(from, from.BoundsRect(), out);
}

}  // namespace zb
