// SPDX-License-Identifier: GPL-3.0-or-later
// The mosaic drawn anew, larger than its pages, for the deepest level of the
// web mosaic. The drawing is the renderer's own (TCompositor) on a copy of
// the project whose mosaic, cells and cell size are `scale` times larger:
// every cell's photo is then prepared at scale times the cell and the main
// image is stretched to the larger cells, while the colour shift, mirroring,
// blend and shape are those of the mosaic. The picture is made in bands of
// whole cell rows as the save asks for its rows; two bands are held.
#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

#include "export/vips_support.h"
#include "render/compositing.h"

namespace zb {

namespace {

class TDrawnSource final : public TMosaicPicture::TSource {
 public:
  TDrawnSource(TzbProject07 project, TBitmap32 mainImage, std::vector<std::string> photos, int scale,
               std::int64_t bandBytes)
      : project_(std::move(project)),
        mainImage_(std::move(mainImage)),
        photos_(std::move(photos)),
        compositor_(project_, mainImage_, photos_) {
    TzbProject07& p = project_;
    p.MosaicWidth *= scale;
    p.MosaicHeight *= scale;
    p.CellWidth *= scale;
    p.CellHeight *= scale;
    for (TZBLayer& l : p.Layers) {
      l.CanvasWidth *= scale;
      l.CanvasHeight *= scale;
      l.CellWidth *= scale;
      l.CellHeight *= scale;
      for (TLayerCell& c : l.Cells)
        c.Rect = TRect{c.Rect.Left * scale, c.Rect.Top * scale, c.Rect.Right * scale, c.Rect.Bottom * scale};
    }
    Width = p.MosaicWidth;
    Height = p.MosaicHeight;
    border_ = Color32FromColor(p.BorderColor);
    // Bands of whole cell rows, so the cells of the first layer are drawn
    // once, as many as bandBytes holds (at least one).
    const int cellRows = std::max(p.CellHeight, 1);
    const std::int64_t rowBytes = std::int64_t(std::max(Width, 1)) * 4;
    int rows = cellRows;
    while (rows < Height && (rows + cellRows) * rowBytes <= bandBytes) rows += cellRows;
    bandHeight_ = std::min(rows, std::max(Height, 1));
  }

  bool ReadRow(int y, int x, int count, std::uint8_t* rgb, std::string& error) const override {
    std::lock_guard lock(mutex_);
    try {
      const TBitmap32& band = Band(y / bandHeight_);
      BgraToRgb(reinterpret_cast<const std::uint8_t*>(band.ScanLine(y % bandHeight_) + x), count, rgb);
      return true;
    } catch (const std::exception& e) {
      error = std::string("Cannot draw the mosaic: ") + e.what();
      return false;
    }
  }

 private:
  struct TBand {
    int Index = -1;
    std::uint64_t LastUse = 0;
    TBitmap32 Pixels;
  };

  // The band `index`, drawn when it is not one of the bands held; the band
  // used longest ago makes room for it.
  const TBitmap32& Band(int index) const {
    ++clock_;
    TBand* slot = &bands_[0];
    for (TBand& b : bands_) {
      if (b.Index == index) {
        b.LastUse = clock_;
        return b.Pixels;
      }
      if (b.LastUse < slot->LastUse) slot = &b;
    }
    const int top = index * bandHeight_;
    const TRect rect{0, top, Width, std::min(top + bandHeight_, Height)};
    slot->Index = -1;
    slot->Pixels.SetSize(rect.Width(), rect.Height(), border_);
    compositor_.DrawLayers(rect, slot->Pixels, NoProgress());
    slot->Index = index;
    slot->LastUse = clock_;
    return slot->Pixels;
  }

  mutable TzbProject07 project_;
  TBitmap32 mainImage_;
  std::vector<std::string> photos_;
  mutable TCompositor compositor_;
  TColor32 border_ = 0;
  int bandHeight_ = 1;
  mutable std::mutex mutex_;
  // Two bands: the save asks for rows in order, so at most the end of one
  // band and the start of the next are read at once.
  mutable std::array<TBand, 2> bands_;
  mutable std::uint64_t clock_ = 0;
};

}  // namespace

TMosaicPicture TMosaicPicture::Drawn(TzbProject07 project, TBitmap32 mainImage,
                                     std::vector<std::string> photos, int scale, std::int64_t bandBytes) {
  if (scale < 1 || scale > kMaxWebDetail)
    throw ExportError("The detail of the drawing must be 1 to " + std::to_string(kMaxWebDetail) + ", not " +
                      std::to_string(scale));
  if (project.MosaicWidth < 1 || project.MosaicHeight < 1 || project.CellWidth < 1 || project.CellHeight < 1)
    throw ExportError("The mosaic of " + project.Projectpath + " has no cells to draw");
  if (mainImage.Empty()) throw ExportError("The main image of " + project.Projectpath + " is missing");
  if (std::int64_t(project.MosaicWidth) * scale > 0x7FFFFFFF / 4 ||
      std::int64_t(project.MosaicHeight) * scale > 0x7FFFFFFF / 4)
    throw ExportError("The mosaic is too large to be drawn " + std::to_string(scale) + " times larger");
  return TMosaicPicture(
      std::make_shared<TDrawnSource>(std::move(project), std::move(mainImage), std::move(photos), scale, bandBytes));
}

}  // namespace zb
