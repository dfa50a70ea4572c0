// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the mosaic: each placed cell's photo cropped to the cell, shifted
// in colour toward the cell, mirrored, blended with its part of the main
// image, shaped by the layer's mask and drawn into its rectangle; pages of
// the mosaic drawn one by one and saved as BMP files.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "imaging/bitmap32.h"
#include "foundation/progress.h"
#include "library/color_index.h"
#include "model/project.h"

namespace zb {

// True when the two half-open rectangles share a pixel.
bool CellMeetsRect(const TRect& a, const TRect& r);

// The whole main image stretched opaque over the whole target (Spline).
void PaintMainImage(TBitmap32& mainImage, TBitmap32& target);

// Pixels per metre for a resolution in pixels per inch, rounded.
std::int32_t PixelsPerMetre(int ppi);

// How the drawing decodes the cell photos when it works on the whole decoded
// photo (TCompositor::WorkingSize off): the smallest JPEG scale (1, 1/2,
// 1/4, 1/8) that keeps both sides at least MinSide pixels, reducing at most
// to 1/MaxScale. MinSide is twice the cell size on its long side, which keeps
// the drawn cell as sharp as one drawn from the full picture. `framed`: some
// enabled layer has a mask picture; a border frame then allows only a
// reduction that keeps the frame's pixels whole.
struct TCellDecodeRule {
  int MinSide = 1;
  int MaxScale = 8;
};
TCellDecodeRule CellDecodeRule(const TzbProject07& project, bool framed);

// How a cell shape is laid over a picture of Width x Height pixels made from
// a photo whose full size (cropped as the picture is) is fullWidth x
// fullHeight: the border is counted in pixels of the full photo, so the mask
// and its frame are laid out on a grid of Sx x Sy cells per picture pixel and
// the frame's sides (Left, Right, Top, Bottom, in grid cells) are scaled to
// that grid. One grid cell per pixel for a picture at full size.
struct TShapeLayout {
  int Width = 0, Height = 0, Sx = 1, Sy = 1, Left = 0, Right = 0, Top = 0, Bottom = 0;
  friend auto operator<=>(const TShapeLayout&, const TShapeLayout&) = default;
};
TShapeLayout ShapeLayoutOf(int width, int height, int fullWidth, int fullHeight, int border);

class TCompositor {
 public:
  // `photos` is the project's cell image list: line i is the file of photo i.
  TCompositor(TzbProject07& project, TBitmap32& mainImage, const std::vector<std::string>& photos);

  // Decode photos at a reduced scale when the cells need far fewer pixels
  // (on by default); off gives the plain full-size path.
  bool ReducedDecode = true;
  // With ReducedDecode: prepare each cell at its working size, about twice
  // the cell in each direction (never more than the photo has), made from
  // the photo's small picture (SmallPictureSide) by one halftone reduction
  // of its cropped part; the last step stretches it into the cell. Off: each
  // cell works on the whole decoded photo.
  bool WorkingSize = true;
  // Threads that prepare cells while this one puts them down in order; 0 =
  // ThreadCount(), 1 = the plain loop that draws each cell straight into the
  // canvas. The canvas and the cell records come out the same either way.
  int Threads = 0;
  // Small pictures kept by the index pass: a photo whose kept picture has
  // this drawing's side (SmallPictureSide of the cell) is not decoded again.
  // Used at the working size only. Null: decode every photo.
  const TKeptPictures* Kept = nullptr;
  // Photos prepared so far from kept pictures, and from their files.
  int KeptUsed() const { return keptUsed_; }
  int Decoded() const { return decoded_; }
  // Photos whose file gave no picture when it was to be drawn (gone or
  // damaged since it was indexed): their cells show no photo.
  std::vector<int> PhotosNotDrawn() const {
    std::lock_guard lock(notDrawnMutex_);
    return std::vector<int>(notDrawn_.begin(), notDrawn_.end());
  }
  // Placed cells drawn so far whose photo gave no picture.
  std::int64_t CellsNotDrawn() const { return cellsNotDrawn_.load(); }

  // Prepares and draws one placed cell into `target`, its rectangle moved by
  // -(originX, originY); writes the cell's error fields.
  void DrawCell(int layer, int index, TBitmap32& target, int originX, int originY);
  // Every placed cell of one enabled layer that meets `rect` (mosaic
  // coordinates) into `canvas`, whose pixel (0, 0) is rect's top-left. The
  // cells are prepared on worker threads and put down here in array order.
  void DrawLayerCells(int layer, const TRect& rect, TBitmap32& canvas, TProgress& progress);
  // Layers 1..7 in order, the enabled ones only.
  void DrawLayers(const TRect& rect, TBitmap32& canvas, TProgress& progress);

 private:
  // What one cell drawing needs for itself; one per thread.
  struct TScratch {
    TBitmap32 cellBitmap;
  };
  // A cell made ready to be put down: its picture already resampled to the
  // part of the canvas it covers, to be blended there.
  struct TPreparedCell {
    TBitmap32 patch;
    int x = 0, y = 0;
  };
  // Steps up to the resampling: the cell's photo prepared, blended with the
  // main image and shaped into `scratch.cellBitmap`; writes the error fields.
  // False when there is nothing to draw.
  bool PrepareCellBitmap(int layer, int index, TScratch& scratch);
  // The whole preparation for a canvas whose pixel (0, 0) is the mosaic
  // point (originX, originY).
  void PrepareCell(int layer, int index, const TRect& canvasBounds, int originX, int originY,
                   TScratch& scratch, TPreparedCell& out);
  static void PutCell(const TPreparedCell& cell, TBitmap32& target);

  // The photo decoded, cropped to the cell aspect and made grey as the
  // project asks; empty when the file is missing or not a picture.
  struct TPreparedPhoto {
    TBitmap32 picture;
    int fullWidth = 0, fullHeight = 0;  // the size of its part of the full photo
  };
  TPreparedPhoto LoadPreparedPhoto(int photo);
  // The photo of a cell, made once per page for all cells that show it and
  // dropped after its last one (`Used`). Safe to call from several threads.
  const TPreparedPhoto& PreparedPhoto(int photo, TPreparedPhoto& unplanned);
  // Counts how often each photo will be drawn into `rect`, so a photo is
  // decoded once and dropped after its last cell.
  void PlanUses(const TRect& rect);
  // Some enabled layer has a mask picture.
  bool Framed() const;
  // The kept picture of `photo` when it is the one this drawing would decode.
  const TKeptPictures::TKept* KeptPicture(int photo) const;
  // Whether the kept pictures (in memory or in the signature cache) are of
  // the side this drawing needs.
  bool KeptPicturesServe() const;
  void Used(int photo);
  // The layer's cell shape for a prepared photo of width x height pixels
  // made from fullWidth x fullHeight pixels of the photo: the mask resized
  // inside the border frame, as alpha.
  const TBitmap32& ShapeFor(int layer, int width, int height, int fullWidth, int fullHeight);

  std::atomic<int> keptUsed_{0}, decoded_{0};
  std::atomic<std::int64_t> cellsNotDrawn_{0};
  std::set<int> notDrawn_;
  mutable std::mutex notDrawnMutex_;
  TzbProject07& project_;
  TBitmap32& mainImage_;
  const std::vector<std::string>& photos_;
  TScratch scratch_;
  struct TPhotoSlot {
    std::once_flag once;
    TPreparedPhoto prepared;
    std::int64_t usesLeft = 0;
  };
  std::unordered_map<int, std::unique_ptr<TPhotoSlot>> slots_;
  std::mutex slotsMutex_;  // guards the use counts and freeing
  std::map<std::pair<int, TShapeLayout>, TBitmap32> shapes_;  // (layer, layout) -> shape
  std::mutex shapesMutex_;
};

// The pages of the mosaic: Columns x Rows pages of Width x Height pixels,
// page (x, y) starting at mosaic point (x * Width, y * Height). A page size
// below 1 counts as one page of the whole mosaic; a page larger than the
// mosaic is cut to it.
struct TPageGrid {
  int Columns = 1, Rows = 1, Width = 0, Height = 0;
};
TPageGrid MosaicPageGrid(const TzbProject07& project);
// The file of page (x, y) in the project folder: output.bmp when the grid
// has one page, else output_x<x>y<y>.bmp.
std::filesystem::path PageFilePath(const TzbProject07& project, const TPageGrid& grid, int x, int y);

// Draws every page of the mosaic and saves it as output.bmp (one page) or
// output_x<column>y<row>.bmp in the project folder; the last page saved
// carries the print resolution. Returns the path of that page. A page size
// below 1 counts as a single page of the whole mosaic. Afterwards `canvas`
// holds the whole mosaic: the one page, or the mosaic parts of all pages
// put together (the border-coloured rest of the last row and column of
// pages lies outside the mosaic and is left out).
//
// With `saved` (a drawn project opened again) the page files on disk are
// kept where the new drawing is no better: a page drawn exactly as saved is
// not written again, and a page whose drawing lost a cell (its photo gone or
// unreadable now) is not written when a saved page of the page size is
// there (every page, when `CellsLost` says the layout lost cells before the
// drawing); the saved page then stands in the canvas instead. `saved`
// counts the pages so kept and written.
struct TSavedPages {
  bool CellsLost = false;
  int Unchanged = 0, Kept = 0, Written = 0;
};
std::string DrawMosaicPages(TzbProject07& project, TCompositor& compositor, TBitmap32& canvas,
                            TProgress& progress, TSavedPages* saved = nullptr);

}  // namespace zb
