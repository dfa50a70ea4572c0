// SPDX-License-Identifier: GPL-3.0-or-later
// The reduced copies the zoomed view draws from, so that a redraw at any
// zoom reads about as many pixels as it shows. Level k (k >= 1) is the
// canvas halved k times: pixel (i, j) is the mean of pixels 2i..2i+1,
// 2j..2j+1 of level k - 1 (level 0 is the canvas), rounded to nearest,
// which is the area-averaging reduction of those pixels; a side of odd
// length gives a last column or row of the means of the one pixel it has.
// Together the levels hold a third of the canvas's pixels. A change of part
// of the canvas is carried into just the levels' pixels above it.
#pragma once

#include <cstddef>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/resample.h"
#include "viewer/view_state.h"

namespace zb {

// dst pixels of `area` (in dst pixels) from the 2 x 2 blocks of src under
// them; dst has the size HalvedSize gives src.
void HalveArea(const TBitmap32& src, TBitmap32& dst, const TRect& area);
TSize HalvedSize(int width, int height);

class TViewPyramid {
 public:
  // Levels are made down to this longer side.
  static constexpr int kSmallestSide = 64;

  // The whole canvas changed (a job drew it, or it has a new size).
  void Invalidate();
  // The canvas pixels of `area` changed.
  void Invalidate(const TRect& area);

  // Brings the levels up to date with the canvas: all of them after a
  // whole change or a new size, else only the pixels above the changed
  // areas. Cheap when nothing changed.
  void Update(const TBitmap32& canvas);

  // Levels beyond the canvas, and level k (1..LevelCount()).
  int LevelCount() const { return int(levels_.size()); }
  const TBitmap32& Level(int k) const { return levels_[std::size_t(k - 1)]; }
  // The level a view at `zoom` draws from: the smallest one still at least
  // as detailed as the view (0, the canvas, from zoom 1/2 up), at most the
  // last one made.
  int LevelFor(double zoom) const;
  // Memory of the levels' pixels.
  std::size_t Bytes() const;

 private:
  std::vector<TBitmap32> levels_;
  TSize canvas_;
  bool whole_ = true;
  std::vector<TRect> changed_;
};

// Draws what the view shows of the canvas into `out`, which becomes the size
// of the visible content (VisibleContentRect): content pixel c shows the
// canvas area [c / zoom, (c + 1) / zoom). Enlarged or at 100 % every content
// pixel is the canvas pixel under its centre (sharp pixels); reduced, it is
// the area-weighted mean of the pyramid level LevelFor(zoom) under it, with
// weights in 256ths per axis. Pixels come out opaque.
void DrawView(const TBitmap32& canvas, TViewPyramid& pyramid, const TViewState& view, TSize panel,
              TBitmap32& out);

// The overview's picture of the canvas, `picture` in size: the area-averaging
// stretch of the smallest reduced copy that still has at least twice the
// picture's pixels across and down (the canvas itself when none has), so a
// picture of a large mosaic costs about what its copy holds.
void DrawOverviewPicture(const TBitmap32& canvas, TViewPyramid& pyramid, TSize picture, TBitmap32& out);

}  // namespace zb
