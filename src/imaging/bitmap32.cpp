// SPDX-License-Identifier: GPL-3.0-or-later
#include "bitmap32.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace zb {

namespace {

// Gets memory for pixel buffers and does the simple whole-bitmap and rectangle fills and the blend
// of one pixel. Buffers of 4 MiB and up are aligned to 2 MiB pages, smaller ones use operator new,
// and FreePixels tells them apart by size alone.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Below this a buffer comes from the ordinary heap.
constexpr std::size_t kHugeThreshold = std::size_t(4) << 20;

// Rounds up to whole 2 MiB pages, as aligned_alloc wants a multiple of the alignment: 5 MiB
// becomes 6 MiB.
std::size_t HugeSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocatePixels(std::size_t bytes) {
  if (bytes < kHugeThreshold) return ::operator new(bytes);
  void* p = std::aligned_alloc(kHugePage, HugeSize(bytes));
  if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(p, HugeSize(bytes), MADV_HUGEPAGE);  // a hint; failure changes nothing
#endif
  return p;
}

void FreePixels(void* p, std::size_t bytes) noexcept {
  // Must be given the byte count used to allocate, or the wrong heap gets the block.
  if (bytes < kHugeThreshold)
    ::operator delete(p);
  else
    std::free(p);
}

TBitmap32::TBitmap32(int width, int height, TColor32 fill) { SetSize(width, height, fill); }

void TBitmap32::SetSize(int width, int height, TColor32 fill) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (width_ == 0 || height_ == 0) width_ = height_ = 0;
  bits_.assign(std::size_t(width_) * height_, fill);
}

void TBitmap32::Clear(TColor32 color) { std::fill(bits_.begin(), bits_.end(), color); }

void TBitmap32::FillRect(const TRect& rect, TColor32 color) {
  const int l = std::max(rect.Left, 0), t = std::max(rect.Top, 0);
  const int r = std::min(rect.Right, width_), b = std::min(rect.Bottom, height_);
  // Also catches crossed edges, which would give std::fill a reversed range.
  if (l >= r || t >= b) return;
  for (int y = t; y < b; ++y) std::fill(ScanLine(y) + l, ScanLine(y) + r, color);
}

void TBitmap32::SetAlpha(std::uint8_t alpha) {
  const TColor32 a = TColor32(alpha) << 24;
  for (TColor32& p : bits_) p = (p & 0x00FFFFFFu) | a;
}

TColor32 BlendPixel(TColor32 fg, TColor32 bg, std::uint8_t master) {
  // Adding 127 rounds to nearest: alpha 255 with master 128 gives 128.
  const unsigned a = (unsigned(AlphaOf(fg)) * master + 127) / 255;
  if (a == 0) return bg | 0xFF000000u;
  if (a == 255) return fg | 0xFF000000u;
  const unsigned na = 255 - a;
  const unsigned r = (RedOf(fg) * a + RedOf(bg) * na + 127) / 255;
  const unsigned g = (GreenOf(fg) * a + GreenOf(bg) * na + 127) / 255;
  const unsigned b = (BlueOf(fg) * a + BlueOf(bg) * na + 127) / 255;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace zb
