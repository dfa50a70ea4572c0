// Drawing the mosaic: each placed cell's photo cropped to the cell, shifted
// in colour toward the cell, mirrored, blended with its part of the main
// image, shaped by the layer's mask and drawn into its rectangle; pages of
// the mosaic drawn one by one and saved as BMP files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "imaging/bitmap32.h"
#include "foundation/progress.h"
#include "model/project.h"

namespace zb {

// True when the two half-open rectangles share a pixel.
bool CellMeetsRect(const TRect& a, const TRect& r);

// The whole main image stretched opaque over the whole target (Spline).
void PaintMainImage(TBitmap32& mainImage, TBitmap32& target);

// Pixels per metre for a resolution in pixels per inch, rounded.
std::int32_t PixelsPerMetre(int ppi);

class TCompositor {
 public:
  // `photos` is the project's cell image list: line i is the file of photo i.
  TCompositor(TzbProject07& project, TBitmap32& mainImage, const std::vector<std::string>& photos);

  // Decode photos at a reduced scale when the cells need far fewer pixels
  // (on by default); off gives the plain full-size path.
  bool ReducedDecode = true;

  // Prepares and draws one placed cell into `target`, its rectangle moved by
  // -(originX, originY); writes the cell's error fields.
  void DrawCell(int layer, int index, TBitmap32& target, int originX, int originY);
  // Every placed cell of one enabled layer that meets `rect` (mosaic
  // coordinates) into `canvas`, whose pixel (0, 0) is rect's top-left.
  void DrawLayerCells(int layer, const TRect& rect, TBitmap32& canvas, TProgress& progress);
  // Layers 1..7 in order, the enabled ones only.
  void DrawLayers(const TRect& rect, TBitmap32& canvas, TProgress& progress);

 private:
  // The photo decoded, cropped to the cell aspect and made grey as the
  // project asks; empty when the file is missing or not a picture.
  const TBitmap32& PreparedPhoto(int photo);
  // Counts how often each photo will be drawn into `rect`, so a photo is
  // decoded once and dropped after its last cell.
  void PlanUses(const TRect& rect);
  // The largest JPEG reduction (1, 2, 4, 8) that keeps the mask border whole.
  int LargestBorderScale() const;
  void Used(int photo);
  // The layer's cell shape for a prepared photo of width x height pixels
  // decoded at 1/scale: the mask resized inside the border frame, as alpha.
  const TBitmap32& ShapeFor(int layer, int width, int height, int scale);

  TzbProject07& project_;
  TBitmap32& mainImage_;
  const std::vector<std::string>& photos_;
  TBitmap32 cellBitmap_;
  TBitmap32 scratch_;
  std::unordered_map<int, TBitmap32> prepared_;
  std::unordered_map<int, int> preparedScale_;  // photo -> reduction of its decode
  std::unordered_map<int, int> usesLeft_;
  std::map<std::tuple<int, int, int, int>, TBitmap32> shapes_;  // (layer, w, h, scale) -> shape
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
std::string DrawMosaicPages(TzbProject07& project, TCompositor& compositor, TBitmap32& canvas,
                            TProgress& progress);

}  // namespace zb
