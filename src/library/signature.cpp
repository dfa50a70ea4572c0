// SPDX-License-Identifier: GPL-3.0-or-later
#include "signature.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/resample.h"

namespace zb {

int CubeIndex(int r, int g, int b) {
  return std::min(b / 51, 5) * 36 + std::min(g / 51, 5) * 6 + std::min(r / 51, 5);
}

namespace {

// The entry of a block from its channel sums over n pixels.
PackedColor MeanOf(std::uint64_t r, std::uint64_t g, std::uint64_t b, std::uint64_t n) {
  const int R = int(r / n), G = int(g / n), B = int(b / n);
  // Y = 0.299 R + 0.587 G + 0.114 B truncated, computed exactly in
  // thousandths: in binary floating point (double, and for a few greys even
  // extended precision) the weights add up to just under 1, and a whole-number
  // result such as a grey level would truncate one too low.
  const int Y = int((299u * std::uint32_t(R) + 587u * std::uint32_t(G) + 114u * std::uint32_t(B)) / 1000u);
  return PackColor(Y, R, G, B);
}

}  // namespace

ColorSignature SignatureOf64(const TBitmap32& p) {
  // The channel sums of the 8 x 8 blocks in one pass; a larger block's sums
  // are the sums of its blocks, so every mean is that of its pixels.
  std::uint32_t sums[3][8][8] = {};
  for (int y = 0; y < 64; ++y) {
    const TColor32* line = p.ScanLine(y);
    for (int bx = 0; bx < 8; ++bx) {
      std::uint32_t r = 0, g = 0, b = 0;
      for (int x = 8 * bx; x < 8 * bx + 8; ++x) {
        r += std::uint32_t(RedOf(line[x]));
        g += std::uint32_t(GreenOf(line[x]));
        b += std::uint32_t(BlueOf(line[x]));
      }
      sums[0][y / 8][bx] += r;
      sums[1][y / 8][bx] += g;
      sums[2][y / 8][bx] += b;
    }
  }
  const auto block = [&](int size, int bx, int by) {
    const int k = size / 8;  // blocks of 8 per side
    std::uint32_t c[3] = {};
    for (int ch = 0; ch < 3; ++ch)
      for (int y = by * k; y < by * k + k; ++y)
        for (int x = bx * k; x < bx * k + k; ++x) c[ch] += sums[ch][y][x];
    return MeanOf(c[0], c[1], c[2], std::uint32_t(size) * std::uint32_t(size));
  };
  ColorSignature s;
  s[1] = block(64, 0, 0);
  int entry = 2;
  for (int size : {32, 16, 8})
    for (int by = 0; by < 64 / size; ++by)
      for (int bx = 0; bx < 64 / size; ++bx) s[entry++] = block(size, bx, by);
  s[0] = CubeIndex(PackedR(s[1]), PackedG(s[1]), PackedB(s[1]));
  return s;
}

ColorSignature ComputeSignature(const TBitmap32& picture) {
  TBitmap32 reduced(64, 64);
  if (!picture.Empty()) HalftoneStretch(picture, picture.BoundsRect(), reduced);
  return SignatureOf64(reduced);
}

namespace {

// How the source pixels 0..s-1 of an axis cover the 8 blocks of the
// signature, in units of 1/8 pixel: block b spans [b s, (b + 1) s) and pixel j
// spans [8 j, 8 j + 8); each block's weights add up to s.
struct TBlockCover {
  int pixel, block;
  std::uint32_t weight;
};
std::vector<TBlockCover> BlockCovers(int s) {
  std::vector<TBlockCover> covers;
  for (int b = 0; b < 8; ++b) {
    const std::int64_t a = std::int64_t(b) * s, e = a + s;
    for (std::int64_t j = a / 8; j * 8 < e; ++j) {
      const std::int64_t w = std::min<std::int64_t>(8 * j + 8, e) - std::max<std::int64_t>(8 * j, a);
      if (w > 0) covers.push_back({int(j), b, std::uint32_t(w)});
    }
  }
  return covers;
}

}  // namespace

ColorSignature AreaSignature(const TBitmap32& picture) {
  if (picture.Empty()) return SignatureOf64(TBitmap32(64, 64));
  const int w = picture.Width(), h = picture.Height();
  // The channel sums of the 8 x 8 blocks, each source pixel weighted by the
  // share of it under the block: the block means of the picture stretched
  // to 64 x 64 by area, without rounding the stretched pixels.
  const std::vector<TBlockCover> cx = BlockCovers(w), cy = BlockCovers(h);
  std::uint64_t sums[3][8][8] = {};
  std::vector<std::uint64_t> row(3 * 8);
  std::vector<std::vector<std::pair<int, std::uint32_t>>> blocksOfRow(static_cast<std::size_t>(h));
  for (const TBlockCover& c : cy) blocksOfRow[std::size_t(c.pixel)].push_back({c.block, c.weight});
  for (int y = 0; y < h; ++y) {
    const TColor32* line = picture.ScanLine(y);
    std::fill(row.begin(), row.end(), 0);
    for (const TBlockCover& c : cx) {
      const TColor32 p = line[c.pixel];
      row[std::size_t(c.block)] += std::uint64_t(c.weight) * RedOf(p);
      row[std::size_t(8 + c.block)] += std::uint64_t(c.weight) * GreenOf(p);
      row[std::size_t(16 + c.block)] += std::uint64_t(c.weight) * BlueOf(p);
    }
    for (const auto& [by, wy] : blocksOfRow[std::size_t(y)])
      for (int ch = 0; ch < 3; ++ch)
        for (int bx = 0; bx < 8; ++bx) sums[ch][by][bx] += wy * row[std::size_t(8 * ch + bx)];
  }
  const std::uint64_t unit = std::uint64_t(w) * std::uint64_t(h);  // the weight of one 8 x 8 block
  const auto block = [&](int k, int bx, int by) {  // k x k blocks of 8 from (bx, by)
    std::uint64_t c[3] = {};
    for (int ch = 0; ch < 3; ++ch)
      for (int y = by * k; y < by * k + k; ++y)
        for (int x = bx * k; x < bx * k + k; ++x) c[ch] += sums[ch][y][x];
    return MeanOf(c[0], c[1], c[2], unit * std::uint64_t(k) * std::uint64_t(k));
  };
  ColorSignature s;
  s[1] = block(8, 0, 0);
  int entry = 2;
  for (int k : {4, 2, 1})
    for (int by = 0; by < 8 / k; ++by)
      for (int bx = 0; bx < 8 / k; ++bx) s[entry++] = block(k, bx, by);
  s[0] = CubeIndex(PackedR(s[1]), PackedG(s[1]), PackedB(s[1]));
  return s;
}

LuminanceProfile ProfileOf(const ColorSignature& signature) {
  LuminanceProfile profile{};
  for (int i = 0; i < 85; ++i) profile[std::size_t(i)] = float(PackedY(signature[i + 1])) / 255.0f;
  return profile;
}

LuminanceProfile ComputeLuminanceProfile(const TBitmap32& picture) {
  return ProfileOf(ComputeSignature(picture));
}

ColorSignature RegionSignature(const TRect& rect, const TBitmap32& mainImage, int mosaicWidth,
                               int mosaicHeight) {
  TBitmap32 region(rect.Width(), rect.Height(), 0);
  if (!region.Empty() && !mainImage.Empty() && mosaicWidth > 0 && mosaicHeight > 0) {
    const TRect clipped{std::clamp(rect.Left, 0, mosaicWidth), std::clamp(rect.Top, 0, mosaicHeight),
                        std::clamp(rect.Right, 0, mosaicWidth),
                        std::clamp(rect.Bottom, 0, mosaicHeight)};
    const std::int64_t W = mainImage.Width(), H = mainImage.Height();
    const TRect src{std::int32_t(W * clipped.Left / mosaicWidth),
                    std::int32_t(H * clipped.Top / mosaicHeight),
                    std::int32_t(W * clipped.Right / mosaicWidth),
                    std::int32_t(H * clipped.Bottom / mosaicHeight)};
    const TRect dst{clipped.Left - rect.Left, clipped.Top - rect.Top, clipped.Right - rect.Left,
                    clipped.Bottom - rect.Top};
    // Blending an opaque picture onto the black region gives the resampled
    // colours themselves: an opaque draw, whatever alpha the picture holds.
    region.Draw(dst, src, mainImage, TDrawStyle{TDrawMode::Opaque, 255, TStretchFilter::Spline});
  }
  return ComputeSignature(region);
}

void SignaturePreview(TBitmap32& bitmap, const ColorSignature& signature, int level, bool mono) {
  bitmap.SetSize(64, 64);
  int side = 0, first = 0;
  switch (level) {
    case 1: side = 64; first = 1; break;
    case 4: side = 32; first = 2; break;
    case 16: side = 16; first = 6; break;
    case 64: side = 8; first = 22; break;
    default: return;
  }
  const int perRow = 64 / side;
  for (int r = 0; r < perRow; ++r)
    for (int c = 0; c < perRow; ++c) {
      const PackedColor p = signature[first + r * perRow + c];
      const TColor32 color = mono ? Color32(PackedY(p), PackedY(p), PackedY(p))
                                  : Color32(PackedR(p), PackedG(p), PackedB(p));
      bitmap.FillRect(TRect{c * side, r * side, (c + 1) * side, (r + 1) * side}, color);
    }
}

}  // namespace zb

