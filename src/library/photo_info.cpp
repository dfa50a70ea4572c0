// SPDX-License-Identifier: GPL-3.0-or-later
#include "photo_info.h"

#include "imaging/image_files.h"
#include "imaging/pixel_ops.h"
#include "imaging/resample.h"
#include "library/signature.h"
#include "foundation/number_format.h"

namespace zb {

// Turns one photo file into the data a window shows. Loading, greying, signing and drawing run in
// that order, so the signature, preview and chart come from the same, possibly grey, bitmap. A
// failed load goes on with an empty bitmap, which is still signed but gets no preview.
TPhotoInfo ShowPhotoInfo(const std::filesystem::path& file, bool grey, bool moreColorData,
                         int previewWidth, int previewHeight) {
  TPhotoInfo info;
  TBitmap32 photo;
  try {
    LoadImageFile32(photo, file);
  } catch (const ImageFileError&) {
    photo = TBitmap32();  // shown as an empty picture
  }
  if (grey) MakeGrey(photo, photo);
  info.Signature = ComputeSignature(photo);
  if (!photo.Empty()) {
    TBitmap32 preview;
    FitIntoRect(photo, preview, TRect{0, 0, previewWidth, previewHeight});
    info.Preview = std::move(preview);
  }
  info.MoreVisible = moreColorData;
  if (moreColorData) {
    ColorLevelChart(photo, info.LevelChart, 0);
    // One level for each entry of info.Blocks, matched by index; the loop runs to the size of
    // Blocks, so both must have the same length.
    const int levels[4] = {1, 4, 16, 64};
    for (std::size_t i = 0; i < info.Blocks.size(); ++i)
      SignaturePreview(info.Blocks[i], info.Signature, levels[i], false);
  }
  info.SizeText = std::to_string(photo.Width()) + "x" + std::to_string(photo.Height()) + " pixels";
  if (photo.Width() > 0 && photo.Height() > 0)
    info.AspectText = FormatFixed((long double)photo.Width() / photo.Height(), 4);
  return info;
}

}  // namespace zb
