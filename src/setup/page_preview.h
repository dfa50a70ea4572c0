// SPDX-License-Identifier: GPL-3.0-or-later
// The page preview of the mode windows: where the page and the mosaic lie
// in the preview, and the preview drawn with the main image.
#pragma once

#include "imaging/bitmap32.h"
#include "imaging/resample.h"  // TSize
#include "model/project.h"

namespace zb {

struct TPreviewLayout {
  TRect Page;  // white page rectangle; empty when there is no page
  bool HasMosaic = false;
  TRect Mosaic;      // black outline, red fill
  TSize MosaicArea;  // main image area, top-left at Mosaic's corner
};
// k = min(preview h / page h, preview w / page w), page' = Trunc(k x page),
// centred by integer halves; the mosaic likewise inside page' (only with a
// main image and a mosaic of at least 1 x 1). A page side below 1 gives no
// page rectangle.
TPreviewLayout PagePreviewLayout(TSize preview, TSize page, TSize mosaic, bool mainImageLoaded);

// Draws the page preview into `preview` (its size is kept): grey, the white
// page and, with a main image loaded, the red mosaic rectangle with the main
// image loaded from project.MainimageFilename (grey when MonochromeMain,
// cropped to the mosaic aspect when CropMainImage) stretched into it. A
// missing main image file leaves the red rectangle; a damaged one raises
// ImageFileError.
void DrawPagePreview(TBitmap32& preview, TSize page, const TzbProject07& project);

}  // namespace zb
