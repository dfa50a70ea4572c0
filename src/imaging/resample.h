// SPDX-License-Identifier: GPL-3.0-or-later
// Size changes: the area-averaging (halftone) stretch used for every plain
// resize, fits into a box and centre crops.
#pragma once

#include "bitmap24.h"
#include "bitmap32.h"

namespace zb {

// Area-averaging stretch of `srcRect` of `src` into the whole of `dst`, whose
// size is already set: every destination pixel is the average of the source
// area it covers (weighted by coverage); enlargements blend the nearest
// source colours. Alpha is averaged like the colour channels.
void HalftoneStretch(const TBitmap32& src, const TRect& srcRect, TBitmap32& dst);

// dst becomes width x height holding the whole of src. src and dst may be
// the same object.
void Resize32(const TBitmap32& src, TBitmap32& dst, int width, int height);
void ResizeBitmap(const TBitmap24& src, TBitmap24& dst, int width, int height);

// dst holds the whole of src, as large as fits into `rect` with the aspect
// ratio kept. The scaled sides are products formed in extended precision and
// truncated. A 0-sized source leaves dst as it was.
void FitIntoRect(const TBitmap32& src, TBitmap32& dst, const TRect& rect);
void FitIntoRect(const TBitmap32& src, TBitmap24& dst, const TRect& rect);
void FitIntoRect(const TBitmap24& src, TBitmap24& dst, const TRect& rect);

// The size FitIntoRect gives a w x h picture in `rect` (0 x 0 when w or h is 0).
struct TSize {
  int Width = 0, Height = 0;
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};
TSize FitSize(int w, int h, const TRect& rect);

// The centre part of src with the aspect aw : ah.
void CropToAspect(const TBitmap32& src, TBitmap32& dst, int aw, int ah);
// The part of a w x h picture that CropToAspect keeps.
TRect CropRect(int w, int h, int aw, int ah);

}  // namespace zb
