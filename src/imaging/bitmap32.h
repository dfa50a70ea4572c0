// SPDX-License-Identifier: GPL-3.0-or-later
// 32-bit bitmaps: pixels 0xAARRGGBB (blue in the lowest byte, alpha in the
// highest), drawing of one bitmap into a rectangle of another, opaque or
// alpha-blended, with a choice of stretch filters.
#pragma once

#include <climits>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zb {

using TColor32 = std::uint32_t;

// Platform colour value as kept in settings: 0x00BBGGRR (red lowest).
using TColor = std::uint32_t;

constexpr TColor32 Color32(int r, int g, int b, int a = 255) {
  return (TColor32(a & 0xFF) << 24) | (TColor32(r & 0xFF) << 16) | (TColor32(g & 0xFF) << 8) |
         TColor32(b & 0xFF);
}
constexpr int RedOf(TColor32 c) { return int((c >> 16) & 0xFF); }
constexpr int GreenOf(TColor32 c) { return int((c >> 8) & 0xFF); }
constexpr int BlueOf(TColor32 c) { return int(c & 0xFF); }
constexpr int AlphaOf(TColor32 c) { return int(c >> 24); }

// 0x00BBGGRR -> opaque 0xFFRRGGBB.
constexpr TColor32 Color32FromColor(TColor c) {
  return Color32(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Rectangle with exclusive right and bottom edges. Width and Height are
// exact for any stored edges: a difference beyond the int32 range (edges
// read from a damaged file) saturates instead of overflowing.
struct TRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr std::int32_t Width() const { return Span(Left, Right); }
  constexpr std::int32_t Height() const { return Span(Top, Bottom); }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;

 private:
  static constexpr std::int32_t Span(std::int32_t from, std::int32_t to) {
    const std::int64_t d = std::int64_t(to) - from;
    return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : std::int32_t(d);
  }
};

constexpr TRect MakeRect(int left, int top, int right, int bottom) {
  return TRect{left, top, right, bottom};
}

// The part two rectangles share (empty, possibly with crossed edges, when
// they share none).
constexpr TRect Intersect(const TRect& a, const TRect& b) {
  return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
}

// Pixel buffers. Large ones are placed in huge pages where the system
// offers them: a 12-megapixel picture then costs a few dozen page faults
// instead of twelve thousand when it is first written.
void* AllocatePixels(std::size_t bytes);
void FreePixels(void* p, std::size_t bytes) noexcept;

template <class T>
struct TPixelAllocator {
  using value_type = T;
  TPixelAllocator() = default;
  template <class U>
  TPixelAllocator(const TPixelAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocatePixels(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FreePixels(p, n * sizeof(T)); }
  template <class U>
  friend bool operator==(const TPixelAllocator&, const TPixelAllocator<U>&) noexcept {
    return true;
  }
};

enum class TDrawMode : std::uint8_t { Opaque, Blend };

// Numbered as stored in a project's StretchFilter byte.
enum class TStretchFilter : std::uint8_t {
  Nearest = 0,
  Draft = 1,
  Linear = 2,
  Cosine = 3,
  Spline = 4,
  Lanczos = 5,
  Mitchell = 6,
};

// How a source is put down by a draw: the same three settings a bitmap
// carries for being drawn, given per call so that a shared picture can be
// drawn from several threads at once.
struct TDrawStyle {
  TDrawMode Mode = TDrawMode::Opaque;
  std::uint8_t MasterAlpha = 255;
  TStretchFilter Filter{};
};

class TBitmap32 {
 public:
  TBitmap32() = default;
  TBitmap32(int width, int height, TColor32 fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  TRect BoundsRect() const { return TRect{0, 0, width_, height_}; }

  // New size; every pixel becomes `fill`. Negative sizes count as 0.
  void SetSize(int width, int height, TColor32 fill = 0);
  void Clear(TColor32 color);
  // Fills the part of `rect` that lies inside the bitmap.
  void FillRect(const TRect& rect, TColor32 color);
  // Sets the alpha byte of every pixel.
  void SetAlpha(std::uint8_t alpha);

  TColor32 Pixel(int x, int y) const { return bits_[std::size_t(y) * width_ + x]; }
  void SetPixel(int x, int y, TColor32 c) { bits_[std::size_t(y) * width_ + x] = c; }
  TColor32* ScanLine(int y) { return bits_.data() + std::size_t(y) * width_; }
  const TColor32* ScanLine(int y) const { return bits_.data() + std::size_t(y) * width_; }
  TColor32* Bits() { return bits_.data(); }
  const TColor32* Bits() const { return bits_.data(); }

  // How this bitmap is put down when it is drawn into another one.
  TDrawMode DrawMode = TDrawMode::Opaque;
  // Global opacity used in Blend mode, multiplied with each pixel's alpha.
  std::uint8_t MasterAlpha = 255;
  TStretchFilter StretchFilter = TStretchFilter::Nearest;

  // Draws `srcRect` of `src` into `dstRect` of this bitmap, stretched with
  // src.StretchFilter and combined per src.DrawMode / src.MasterAlpha.
  // Parts of either rectangle outside their bitmaps are clipped away (the
  // mapping between the two rectangles stays the one given).
  void Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32& src);
  // The same with the draw settings given instead of taken from `src`.
  void Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32& src,
            const TDrawStyle& style);
  // Draws the whole of `src` unscaled with its top-left corner at (x, y).
  void Draw(int x, int y, const TBitmap32& src);

  friend bool operator==(const TBitmap32& a, const TBitmap32& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && a.bits_ == b.bits_;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<TColor32, TPixelAllocator<TColor32>> bits_;
};

// Blends `fg` over `bg` with opacity alpha(fg) * master / 255; the result is opaque.
TColor32 BlendPixel(TColor32 fg, TColor32 bg, std::uint8_t master = 255);

}  // namespace zb
