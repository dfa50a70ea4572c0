// SPDX-License-Identifier: GPL-3.0-or-later
#include "page_preview.h"

#include <algorithm>

#include "imaging/image_files.h"
#include "imaging/pixel_ops.h"
#include "setup/size_calculator.h"  // TruncPixels

namespace zb {

namespace {

// Works out where a page and its mosaic lie inside a preview bitmap, and paints them there.
// PagePreviewLayout is pure arithmetic on sizes; DrawPagePreview passes it the bitmap's size and
// the project's mosaic, then paints from back to front, each layer covering part of the one below.
const TColor32 kPreviewGrey = Color32(128, 128, 128);

}  // namespace

TPreviewLayout PagePreviewLayout(TSize preview, TSize page, TSize mosaic, bool mainImageLoaded) {
  TPreviewLayout layout;
  if (page.Width < 1 || page.Height < 1) return layout;
  // The smaller ratio makes both sides fit: a 400 x 800 page in a 200 x 100 preview gets k =
  // 0.125, so 50 x 100 with left at 75.
  const long double k =
      std::min((long double)preview.Height / page.Height, (long double)preview.Width / page.Width);
  const int pw = TruncPixels(k * page.Width), ph = TruncPixels(k * page.Height);
  const int left = (preview.Width - pw) / 2, top = (preview.Height - ph) / 2;
  // The right edge mirrors the left one, so an odd remainder widens the rectangle by a pixel:
  // width 201 with pw 50 gives 75 to 126.
  layout.Page = MakeRect(left, top, preview.Width - left, preview.Height - top);

  if (!mainImageLoaded || mosaic.Width < 1 || mosaic.Height < 1) return layout;
  const long double k2 = std::min((long double)ph / mosaic.Height, (long double)pw / mosaic.Width);
  const int mw = TruncPixels(k2 * mosaic.Width), mh = TruncPixels(k2 * mosaic.Height);
  const int dx = (pw - mw) / 2, dy = (ph - mh) / 2;
  layout.HasMosaic = true;
  layout.Mosaic =
      MakeRect(left + dx, top + dy, preview.Width - left - dx, preview.Height - top - dy);
  layout.MosaicArea = TSize{mw, mh};
  return layout;
}

void DrawPagePreview(TBitmap32& preview, TSize page, const TzbProject07& project) {
  preview.Clear(kPreviewGrey);
  const TPreviewLayout layout = PagePreviewLayout(TSize{preview.Width(), preview.Height()}, page,
                                                  TSize{project.MosaicWidth, project.MosaicHeight},
                                                  project.MainImageLoaded != 0);
  preview.FillRect(layout.Page, Color32(255, 255, 255));
  if (!layout.HasMosaic) return;

  const TRect& r = layout.Mosaic;
  const TColor32 black = Color32(0, 0, 0);
  preview.FillRect(r, Color32(255, 0, 0));
  preview.FillRect(MakeRect(r.Left, r.Top, r.Right, r.Top + 1), black);
  // Right and Bottom are exclusive, so the last row inside is Bottom - 1.
  preview.FillRect(MakeRect(r.Left, r.Bottom - 1, r.Right, r.Bottom), black);
  preview.FillRect(MakeRect(r.Left, r.Top, r.Left + 1, r.Bottom), black);
  preview.FillRect(MakeRect(r.Right - 1, r.Top, r.Right, r.Bottom), black);

  // A very flat mosaic can shrink to zero pixels: 1000 x 1 on a page 50 pixels wide has height 0.
  if (layout.MosaicArea.Width < 1 || layout.MosaicArea.Height < 1) return;
  TBitmap32 main;
  LoadImageFile32(main, project.MainimageFilename);
  if (main.Empty()) return;
  if (project.MonochromeMain) MakeGrey(main, main);
  if (project.CropMainImage) {
    TBitmap32 cropped;
    // Cropping precedes stretching, so the picture keeps its proportions.
    CropToAspect(main, cropped, project.MosaicWidth, project.MosaicHeight);
    main = std::move(cropped);
  }
  TBitmap32 scaled(layout.MosaicArea.Width, layout.MosaicArea.Height);
  HalftoneStretch(main, main.BoundsRect(), scaled);
  scaled.DrawMode = TDrawMode::Opaque;
  preview.Draw(r.Left, r.Top, scaled);
}

}  // namespace zb
