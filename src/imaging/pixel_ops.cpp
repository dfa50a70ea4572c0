// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-bitmap pixel operations. Each one makes dst a copy of src (keeping
// src's drawing settings) and then changes dst in place, which makes
// src == dst work without extra care.
#include "pixel_ops.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "resample.h"

namespace zb {
namespace {

// Changes pixels by table lookup, by reordering rows or by setting alpha, and draws histograms
// through the halftone stretch. Grey conversion reads one shared set of per-channel tables, built
// once, so a single colour and a whole bitmap get the same grey. Both mask functions end in the
// same alpha pass, and both chart functions scale one fixed-size drawing. Work that reads a second
// bitmap, or the source after a size change, is finished in a temporary before the destination is
// touched.
struct TGreyTables {
  std::array<std::uint8_t, 256> r, g, b;
  TGreyTables() {
    for (int v = 0; v < 256; ++v) {
      r[std::size_t(v)] = std::uint8_t(int(0.299 * v));
      g[std::size_t(v)] = std::uint8_t(int(0.587 * v));
      b[std::size_t(v)] = std::uint8_t(int(0.114 * v));
    }
  }
};

// Built on the first call and constant from then on; the language makes that first initialisation
// happen once even when threads race to it.
const TGreyTables& GreyTables() {
  static const TGreyTables tables;
  return tables;
}

void CopyInto(const TBitmap32& src, TBitmap32& dst) {
  if (&src != &dst) dst = src;
}

constexpr TColor32 kWhite = 0xFFFFFFFFu;
constexpr TColor32 kBlack = 0xFF000000u;
constexpr int kChartWidth = 257, kChartHeight = 128;

// The histogram chart of `source` (any size, may be empty) at its natural
// size: 257 x 128, white with a black frame and one black bar per level.
TBitmap32 LevelChart(const TBitmap32& source, int channel) {
  // Level i is drawn in column i + 1, so column 0 stays frame, while the bar of level 255 lands on
  // column 256, the right frame line.
  TBitmap32 chart(kChartWidth, kChartHeight, kWhite);
  for (int x = 0; x < kChartWidth; ++x) {
    chart.SetPixel(x, 0, kBlack);
    chart.SetPixel(x, kChartHeight - 1, kBlack);
  }
  for (int y = 0; y < kChartHeight; ++y) {
    chart.SetPixel(0, y, kBlack);
    chart.SetPixel(kChartWidth - 1, y, kBlack);
  }
  if (source.Empty()) return chart;

  TBitmap32 sample;
  // Sampling at a fixed 256 x 256 bounds the work and the counts: a bin holds at most 65536, or
  // 196608 when the three channels are tallied together.
  Resize32(source, sample, 256, 256);
  std::array<std::uint32_t, 256> bins{};
  const TColor32* p = sample.Bits();
  const std::size_t n = std::size_t(sample.Width()) * sample.Height();
  for (std::size_t i = 0; i < n; ++i) {
    switch (channel) {
      case 1: ++bins[std::size_t(RedOf(p[i]))]; break;
      case 2: ++bins[std::size_t(GreenOf(p[i]))]; break;
      case 3: ++bins[std::size_t(BlueOf(p[i]))]; break;
      default:
        ++bins[std::size_t(RedOf(p[i]))];
        ++bins[std::size_t(GreenOf(p[i]))];
        ++bins[std::size_t(BlueOf(p[i]))];
        break;
    }
  }
  const std::uint32_t top = *std::max_element(bins.begin(), bins.end());
  for (int i = 0; i < 256; ++i) {
    // Bars are relative to the fullest bin, which gets all 128 rows. With a top of 1000, a bin of
    // 300 gives 300 * 128 / 1000 = 38, filling rows 90 to 127.
    const int bar = top > 0 ? int(std::uint64_t(bins[std::size_t(i)]) * 128 / top) : 0;
    for (int y = kChartHeight - bar; y < kChartHeight; ++y) chart.SetPixel(i + 1, y, kBlack);
  }
  return chart;
}

}  // namespace

// Only the low byte of each argument counts, so 256 is looked up as 0 rather than clamped to 255.
int GreyOf(int r, int g, int b) {
  const TGreyTables& t = GreyTables();
  return t.r[std::size_t(r & 0xFF)] + t.g[std::size_t(g & 0xFF)] + t.b[std::size_t(b & 0xFF)];
}

void MakeGrey(const TBitmap32& src, TBitmap32& dst) {
  CopyInto(src, dst);
  const TGreyTables& t = GreyTables();
  TColor32* p = dst.Bits();
  const std::size_t n = std::size_t(dst.Width()) * dst.Height();
  for (std::size_t i = 0; i < n; ++i) {
    const TColor32 c = p[i];
    const TColor32 y = TColor32(t.r[(c >> 16) & 0xFF]) + t.g[(c >> 8) & 0xFF] + t.b[c & 0xFF];
    // The three truncated parts sum to at most 76 + 149 + 29 = 254, so y fits in a byte and the
    // shifts cannot spill into a neighbouring channel.
    p[i] = 0xFF000000u | (y << 16) | (y << 8) | y;
  }
}

void OffsetChannels(const TBitmap32& src, TBitmap32& dst, int dR, int dG, int dB) {
  CopyInto(src, dst);
  std::array<std::uint8_t, 256> tr, tg, tb;
  // An offset of 256 either way already drives every level to 0 or 255, so limiting it there
  // changes no result.
  for (int v = 0; v < 256; ++v) {
    // Offsets are clamped first so that extreme values cannot overflow.
    tr[std::size_t(v)] = std::uint8_t(std::clamp(v + std::clamp(dR, -256, 256), 0, 255));
    tg[std::size_t(v)] = std::uint8_t(std::clamp(v + std::clamp(dG, -256, 256), 0, 255));
    tb[std::size_t(v)] = std::uint8_t(std::clamp(v + std::clamp(dB, -256, 256), 0, 255));
  }
  TColor32* p = dst.Bits();
  const std::size_t n = std::size_t(dst.Width()) * dst.Height();
  for (std::size_t i = 0; i < n; ++i) {
    const TColor32 c = p[i];
    p[i] = 0xFF000000u | (TColor32(tr[(c >> 16) & 0xFF]) << 16) |
           (TColor32(tg[(c >> 8) & 0xFF]) << 8) | tb[c & 0xFF];
  }
}

void Mirror(const TBitmap32& src, TBitmap32& dst, bool horizontal, bool vertical) {
  CopyInto(src, dst);
  const int w = dst.Width(), h = dst.Height();
  if (horizontal)
    for (int y = 0; y < h; ++y) std::reverse(dst.ScanLine(y), dst.ScanLine(y) + w);
  // Stops at half the height, as going on would swap the rows back. With 5 rows, 0 and 4 then 1
  // and 3 trade places and row 2 stays.
  if (vertical)
    for (int y = 0; y < h / 2; ++y)
      std::swap_ranges(dst.ScanLine(y), dst.ScanLine(y) + w, dst.ScanLine(h - 1 - y));
}

void ApplyMask(const TBitmap32& src, TBitmap32& dst, const TBitmap32& mask, int border) {
  const int mw = src.Width() - border, mh = src.Height() - border;
  // The mask is shrunk before dst changes: it may be the same bitmap.
  TBitmap32 shape;
  // When the border leaves no room or the mask is empty, shape stays unfilled and the result ends
  // up wholly transparent.
  if (mw > 0 && mh > 0 && !mask.Empty()) Resize32(mask, shape, mw, mh);
  CopyInto(src, dst);
  ApplyResizedMask(dst, shape, border);
}

void ApplyResizedMask(TBitmap32& bitmap, const TBitmap32& shape, int border) {
  const int w = bitmap.Width(), h = bitmap.Height();
  const int mw = w - border, mh = h - border, b = border / 2;
  bitmap.DrawMode = TDrawMode::Blend;
  // Cleared before the size check, so the early return leaves nothing visible and the loop only
  // has to switch pixels on.
  bitmap.SetAlpha(0);
  if (mw <= 0 || mh <= 0 || shape.Width() != mw || shape.Height() != mh) return;
  // With width 10 and border 3, the shape is 7 wide and covers columns 1 to 7. A negative border
  // makes the shape larger than the bitmap; the limits then skip its overhang.
  for (int y = std::max(b, 0); y < std::min(b + mh, h); ++y) {
    const TColor32* m = shape.ScanLine(y - b);
    TColor32* d = bitmap.ScanLine(y);
    // Any non-zero blue counts, so the averaging shrink widens edges: a white patch over 1/100 of
    // a pixel's area gives 3 and makes it opaque.
    for (int x = std::max(b, 0); x < std::min(b + mw, w); ++x)
      if (BlueOf(m[x - b]) != 0) d[x] |= 0xFF000000u;
  }
}

void ColorLevelChart(const TBitmap32& source, TBitmap32& dest, int channel) {
  // Drawn before dest is resized, so source and dest may be the same bitmap.
  const TBitmap32 chart = LevelChart(source, channel);
  dest.SetSize(128, 48);
  HalftoneStretch(chart, chart.BoundsRect(), dest);
}

void ColorLevelChart(const TBitmap24& source, TBitmap24& dest, int channel) {
  if (dest.Empty()) return;
  TBitmap32 source32;
  AssignTo32(source, source32);
  const TBitmap32 chart = LevelChart(source32, channel);
  TBitmap32 scaled(dest.Width(), dest.Height());
  HalftoneStretch(chart, chart.BoundsRect(), scaled);
  AssignTo24(scaled, dest);
}

double AspectRatio(const TBitmap32& bitmap) {
  if (bitmap.Width() == 0 || bitmap.Height() == 0) return 0.0;
  // The cast keeps the fraction: 3 x 2 gives 1.5, where whole-number division would give 1.
  return double(bitmap.Width()) / bitmap.Height();
}

double AspectRatio(const TBitmap24& bitmap) {
  if (bitmap.Width() == 0 || bitmap.Height() == 0) return 0.0;
  return double(bitmap.Width()) / bitmap.Height();
}

// Copies pixels alone, so the part does not take over the source's drawing settings. The area is
// not clipped here; the caller has to do that.
TBitmap32 CopyArea(const TBitmap32& source, const TRect& area) {
  TBitmap32 part;
  part.SetSize(area.Width(), area.Height());
  for (int y = 0; y < area.Height(); ++y)
    std::copy_n(source.ScanLine(area.Top + y) + area.Left, area.Width(), part.ScanLine(y));
  return part;
}

}  // namespace zb
