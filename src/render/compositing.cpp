// SPDX-License-Identifier: GPL-3.0-or-later
#include "compositing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/file_io.h"
#include "foundation/parallel.h"
#include "imaging/bmp_codec.h"
#include "imaging/image_files.h"
#include "imaging/pixel_ops.h"
#include "imaging/resample.h"
#include "library/signature.h"
#include "render/matcher.h"

namespace fs = std::filesystem;

namespace zb {
namespace {

// Root-mean-square error of one block channel between two signatures.
std::int32_t RmsError(const ColorSignature& a, const ColorSignature& cell) {
  const std::int32_t d = std::abs(FlipDifference(a, cell, 0, false, false, false).Diff) / 192;
  return std::clamp(std::int32_t(std::sqrt(double(d))), 0, 255);
}

}  // namespace

// The mask and the border frame are laid out on a grid of sx x sy cells per
// pixel of the picture (as many as the full photo has per picture pixel, at
// most 8), the frame's sides scaled from pixels of the full photo to that
// grid and rounded. A picture at the decoded size whose reduction divides
// the frame's sides gets them whole, as the full photo does.
TShapeLayout ShapeLayoutOf(int width, int height, int fullWidth, int fullHeight, int border) {
  TShapeLayout l;
  l.Width = width;
  l.Height = height;
  if (fullWidth <= 0 || fullHeight <= 0) fullWidth = width, fullHeight = height;
  // An empty picture (a photo that could not be read) has no frame.
  if (fullWidth <= 0 || fullHeight <= 0) return l;
  l.Sx = std::clamp(fullWidth / std::max(width, 1), 1, 8);
  l.Sy = std::clamp(fullHeight / std::max(height, 1), 1, 8);
  const auto part = [](int b, std::int64_t grid, std::int64_t full) {
    return int((2 * std::int64_t(b) * grid + full) / (2 * full));
  };
  const std::int64_t gw = std::int64_t(width) * l.Sx, gh = std::int64_t(height) * l.Sy;
  l.Left = part(border / 2, gw, fullWidth);
  l.Right = part(border - border / 2, gw, fullWidth);
  l.Top = part(border / 2, gh, fullHeight);
  l.Bottom = part(border - border / 2, gh, fullHeight);
  return l;
}

namespace {

// The cell shape as alpha (0..255) of a picture laid out by `l`: the mask is
// resized (halftone) into the grid inside the frame, and every pixel gets the
// share of its grid cells whose mask pixel is inside the shape. With one grid
// cell per pixel this is the plain shape: 255 inside, 0 elsewhere.
TBitmap32 ShapeAlpha(const TBitmap32& mask, const TShapeLayout& l) {
  TBitmap32 shape(l.Width, l.Height, 0);
  const int gw = l.Width * l.Sx, gh = l.Height * l.Sy;
  const int mw = gw - l.Left - l.Right, mh = gh - l.Top - l.Bottom;
  if (mw <= 0 || mh <= 0 || mask.Empty()) return shape;
  TBitmap32 resized;
  Resize32(mask, resized, mw, mh);
  std::vector<std::uint32_t> inside(std::size_t(l.Width) * std::size_t(l.Height), 0);
  for (int y = 0; y < mh; ++y) {
    const TColor32* m = resized.ScanLine(y);
    std::uint32_t* row = inside.data() + std::size_t((y + l.Top) / l.Sy) * std::size_t(l.Width);
    for (int x = 0; x < mw; ++x)
      if (BlueOf(m[x]) != 0) ++row[(x + l.Left) / l.Sx];
  }
  const std::uint32_t n = std::uint32_t(l.Sx) * std::uint32_t(l.Sy);
  for (int y = 0; y < l.Height; ++y) {
    TColor32* d = shape.ScanLine(y);
    const std::uint32_t* row = inside.data() + std::size_t(y) * std::size_t(l.Width);
    for (int x = 0; x < l.Width; ++x) d[x] = TColor32((row[x] * 255 + n / 2) / n) << 24;
  }
  return shape;
}

// Gives every pixel the alpha of the shape (same size).
void ApplyShapeAlpha(TBitmap32& bitmap, const TBitmap32& shape) {
  bitmap.DrawMode = TDrawMode::Blend;
  for (int y = 0; y < bitmap.Height(); ++y) {
    TColor32* d = bitmap.ScanLine(y);
    const TColor32* a = shape.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) d[x] = (d[x] & 0x00FFFFFFu) | (a[x] & 0xFF000000u);
  }
}

// The part of `page` that lies inside the mosaic, copied to rect's place.
void CopyPagePart(const TBitmap32& page, const TRect& rect, TBitmap32& canvas) {
  const int w = std::min(rect.Width(), page.Width());
  const int h = std::min(rect.Height(), page.Height());
  for (int y = 0; y < h; ++y)
    std::copy_n(page.ScanLine(y), w, canvas.ScanLine(rect.Top + y) + rect.Left);
}

}  // namespace

bool CellMeetsRect(const TRect& a, const TRect& r) {
  return a.Left < r.Right && r.Left < a.Right && a.Top < r.Bottom && r.Top < a.Bottom &&
         !a.IsEmpty() && !r.IsEmpty();
}

void PaintMainImage(TBitmap32& mainImage, TBitmap32& target) {
  mainImage.SetAlpha(255);
  mainImage.DrawMode = TDrawMode::Opaque;
  mainImage.MasterAlpha = 255;
  mainImage.StretchFilter = TStretchFilter::Spline;
  target.Draw(target.BoundsRect(), mainImage.BoundsRect(), mainImage);
}

std::int32_t PixelsPerMetre(int ppi) { return std::int32_t(std::lround(ppi / 2.54 * 100.0)); }

TCompositor::TCompositor(TzbProject07& project, TBitmap32& mainImage,
                         const std::vector<std::string>& photos)
    : project_(project), mainImage_(mainImage), photos_(photos) {}

TCellDecodeRule CellDecodeRule(const TzbProject07& project, bool framed) {
  TCellDecodeRule rule;
  rule.MinSide = 2 * std::max(project.CellWidth, project.CellHeight);
  // A border frame is cut in pixels of the full picture. A reduction that
  // divides both of its sides (BorderSize div 2 on the left and top, the rest
  // on the right and bottom) keeps every frame pixel whole, so the outermost
  // pixels stay fully transparent as in the full picture; the stretch into
  // the cell, which repeats the outermost pixels beyond the edge, then gives
  // the same thin frame.
  const int border = project.BorderSize;
  if (!framed || border <= 0) return rule;
  int scale = 8;
  while (scale > 1 && ((border / 2) % scale != 0 || (border - border / 2) % scale != 0)) scale /= 2;
  rule.MaxScale = scale;
  return rule;
}

bool TCompositor::Framed() const {
  bool framed = false;
  for (int k = 1; k <= kLayerCount; ++k) {
    const TZBLayer& l = project_.Layer(k);
    framed = framed || (l.Enabled && l.LayerPattern.HasMaskImage);
  }
  return framed;
}

bool TCompositor::KeptPicturesServe() const {
  return Kept && ReducedDecode && WorkingSize &&
         Kept->Side == SmallPictureSide(project_.CellWidth, project_.CellHeight);
}

const TKeptPictures::TKept* TCompositor::KeptPicture(int photo) const {
  return KeptPicturesServe() ? Kept->Find(photo) : nullptr;
}

TCompositor::TPreparedPhoto TCompositor::LoadPreparedPhoto(int photo) {
  TPreparedPhoto out;
  const bool known = photo >= 0 && std::size_t(photo) < photos_.size();
  const int cw = std::max(project_.CellWidth, 1), ch = std::max(project_.CellHeight, 1);
  // A photo that fails now (changed since it was indexed) is drawn as
  // nothing: the cell shows the canvas, as for a missing file.
  if (ReducedDecode && WorkingSize) {
    TSmallPicture small;
    if (const TKeptPictures::TKept* kept = KeptPicture(photo)) {
      ++keptUsed_;
      small = kept->Small();
    } else if (KeptPicturesServe() && !(small = Kept->FromCache(photo)).Picture.Empty()) {
      ++keptUsed_;
    } else if (known) {
      const std::string& file = photos_[std::size_t(photo)];
      ++decoded_;
      try {
        std::vector<std::uint8_t> bytes;
        if (ReadPictureFile(file, bytes)) small = DecodeSmallPicture(bytes, file, SmallPictureSide(cw, ch));
      } catch (const ImageFileError&) {
        small = TSmallPicture();
      }
    }
    // The working picture: the cropped part of the small picture reduced
    // once to about twice the cell in each direction.
    const TBitmap32& p = small.Picture;
    if (!p.Empty()) {
      TRect part = p.BoundsRect();
      out.fullWidth = small.FullWidth;
      out.fullHeight = small.FullHeight;
      if (project_.CropCellImage) {
        part = CropRect(p.Width(), p.Height(), cw, ch);
        const TRect full = CropRect(small.FullWidth, small.FullHeight, cw, ch);
        out.fullWidth = full.Width();
        out.fullHeight = full.Height();
      }
      if (!part.IsEmpty()) {
        out.picture.SetSize(std::min(2 * cw, part.Width()), std::min(2 * ch, part.Height()));
        HalftoneStretch(p, part, out.picture);
      }
    }
  } else {
    TBitmap32& picture = out.picture;
    int scale = 1;
    if (known) {
      const std::string& file = photos_[std::size_t(photo)];
      ++decoded_;
      try {
        if (ReducedDecode) {
          const TCellDecodeRule rule = CellDecodeRule(project_, Framed());
          scale = LoadImageFile32AtLeast(picture, file, rule.MinSide, rule.MaxScale);
        } else {
          LoadImageFile32(picture, file);
        }
      } catch (const ImageFileError&) {
        picture = TBitmap32();
        scale = 1;
      }
    }
    if (project_.CropCellImage) CropToAspect(picture, picture, cw, ch);
    out.fullWidth = picture.Width() * scale;
    out.fullHeight = picture.Height() * scale;
  }
  if (out.picture.Empty()) {
    std::lock_guard lock(notDrawnMutex_);
    notDrawn_.insert(photo);
  }
  if (project_.MonochromeCells) MakeGrey(out.picture, out.picture);
  return out;
}

const TCompositor::TPreparedPhoto& TCompositor::PreparedPhoto(int photo, TPreparedPhoto& unplanned) {
  TPhotoSlot* slot = nullptr;
  {
    std::lock_guard lock(slotsMutex_);
    if (auto it = slots_.find(photo); it != slots_.end()) slot = it->second.get();
  }
  if (!slot) {  // a cell drawn on its own: keep nothing
    unplanned = LoadPreparedPhoto(photo);
    return unplanned;
  }
  std::call_once(slot->once, [&] { slot->prepared = LoadPreparedPhoto(photo); });
  return slot->prepared;
}

void TCompositor::PlanUses(const TRect& rect) {
  slots_.clear();
  for (int k = 1; k <= kLayerCount; ++k) {
    const TZBLayer& l = project_.Layer(k);
    if (!l.Enabled) continue;
    for (const TLayerCell& c : l.Cells)
      if (c.Placed && CellMeetsRect(c.Rect, rect)) {
        std::unique_ptr<TPhotoSlot>& slot = slots_[c.PhotoIndex];
        if (!slot) slot = std::make_unique<TPhotoSlot>();
        ++slot->usesLeft;
      }
  }
}

void TCompositor::Used(int photo) {
  std::lock_guard lock(slotsMutex_);
  auto it = slots_.find(photo);
  if (it != slots_.end() && --it->second->usesLeft <= 0) it->second->prepared = TPreparedPhoto();
}

const TBitmap32& TCompositor::ShapeFor(int layer, int width, int height, int fullWidth,
                                       int fullHeight) {
  const TShapeLayout layout = ShapeLayoutOf(width, height, fullWidth, fullHeight, project_.BorderSize);
  std::lock_guard lock(shapesMutex_);
  const auto key = std::make_pair(layer, layout);
  if (auto it = shapes_.find(key); it != shapes_.end()) return it->second;
  return shapes_[key] = ShapeAlpha(project_.Layer(layer).MaskBitmap, layout);
}

bool TCompositor::PrepareCellBitmap(int layer, int index, TScratch& scratch) {
  TZBLayer& l = project_.Layer(layer);
  TLayerCell& cell = l.Cells.at(std::size_t(index));
  if (!cell.Placed) return false;
  TBitmap32& cellBitmap = scratch.cellBitmap;

  // Crop, grey, colour shift toward the cell, mirror.
  // A shift beyond 255 saturates every channel just as 255 does.
  const auto shift = [](std::int32_t v) { return -std::clamp(v, -255, 255); };
  int fullWidth = 0, fullHeight = 0;
  {
    TPreparedPhoto unplanned;
    const TPreparedPhoto& prepared = PreparedPhoto(cell.PhotoIndex, unplanned);
    if (prepared.picture.Empty()) ++cellsNotDrawn_;
    fullWidth = prepared.fullWidth;
    fullHeight = prepared.fullHeight;
    OffsetChannels(prepared.picture, cellBitmap, shift(cell.ShiftR), shift(cell.ShiftG),
                   shift(cell.ShiftB));
  }
  Used(cell.PhotoIndex);
  Mirror(cellBitmap, cellBitmap, cell.FlipH, cell.FlipV);

  // How far the shifted photo still is from the cell.
  // At the working size by area, so that a picture smaller than the
  // signature's 64 x 64 gives the means of a larger one.
  const auto signature = [&](const TBitmap32& p) {
    return ReducedDecode && WorkingSize ? AreaSignature(p) : ComputeSignature(p);
  };
  const ColorSignature before = signature(cellBitmap);
  const int dR = PackedR(before[1]) - PackedR(cell.Signature[1]);
  const int dG = PackedG(before[1]) - PackedG(cell.Signature[1]);
  const int dB = PackedB(before[1]) - PackedB(cell.Signature[1]);
  cell.AvgColorError = std::clamp((std::abs(dR) + std::abs(dG) + std::abs(dB)) / 3, 0, 255);
  cell.MaxColorError = std::clamp(std::max({std::abs(dR), std::abs(dG), std::abs(dB)}), 0, 255);
  cell.MainAlpha = project_.AlphaCurve[std::size_t(cell.AvgColorError)];
  cell.ErrorBefore = RmsError(before, cell.Signature);

  // The main image shows through as much as the remaining error asks for.
  // A constant alpha over the main image is its master alpha, given per draw
  // so that the main image itself is never changed.
  const std::int64_t mw = project_.MosaicWidth, mh = project_.MosaicHeight;
  const std::int64_t W = mainImage_.Width(), H = mainImage_.Height();
  const std::int64_t cw = cellBitmap.Width(), ch = cellBitmap.Height();
  if (!cellBitmap.Empty() && !mainImage_.Empty() && mw > 0 && mh > 0 && project_.CellWidth > 0 &&
      project_.CellHeight > 0) {
    const TRect c{std::clamp<std::int32_t>(cell.Rect.Left, 0, std::int32_t(mw)),
                  std::clamp<std::int32_t>(cell.Rect.Top, 0, std::int32_t(mh)),
                  std::clamp<std::int32_t>(cell.Rect.Right, 0, std::int32_t(mw)),
                  std::clamp<std::int32_t>(cell.Rect.Bottom, 0, std::int32_t(mh))};
    const TRect src{std::int32_t(c.Left * W / mw), std::int32_t(c.Top * H / mh),
                    std::int32_t(c.Right * W / mw), std::int32_t(c.Bottom * H / mh)};
    const TRect dst{std::int32_t((c.Left - cell.Rect.Left) * cw / project_.CellWidth),
                    std::int32_t((c.Top - cell.Rect.Top) * ch / project_.CellHeight),
                    std::int32_t((c.Right - cell.Rect.Left) * cw / project_.CellWidth),
                    std::int32_t((c.Bottom - cell.Rect.Top) * ch / project_.CellHeight)};
    cellBitmap.Draw(dst, src, mainImage_,
                    TDrawStyle{TDrawMode::Blend, std::uint8_t(std::clamp(cell.MainAlpha, 0, 255)),
                               TStretchFilter::Spline});
  }
  cell.ErrorAfter = RmsError(signature(cellBitmap), cell.Signature);

  // Opacity, then the cell shape with its border frame.
  cellBitmap.SetAlpha(std::uint8_t(std::clamp(project_.AlphaPen, 0, 255)));
  if (l.LayerPattern.HasMaskImage)
    ApplyShapeAlpha(cellBitmap,
                    ShapeFor(layer, cellBitmap.Width(), cellBitmap.Height(), fullWidth, fullHeight));
  cellBitmap.DrawMode = TDrawMode::Blend;
  cellBitmap.MasterAlpha = 255;
  cellBitmap.StretchFilter = TStretchFilter(std::min<int>(project_.StretchFilter, 6));
  return true;
}

void TCompositor::DrawCell(int layer, int index, TBitmap32& target, int originX, int originY) {
  if (!PrepareCellBitmap(layer, index, scratch_)) return;
  const TRect& rect = project_.Layer(layer).Cells[std::size_t(index)].Rect;
  const TRect r{rect.Left - originX, rect.Top - originY, rect.Right - originX, rect.Bottom - originY};
  target.Draw(r, scratch_.cellBitmap.BoundsRect(), scratch_.cellBitmap);
}

void TCompositor::PrepareCell(int layer, int index, const TRect& canvasBounds, int originX,
                              int originY, TScratch& scratch, TPreparedCell& out) {
  out = TPreparedCell{};
  if (!PrepareCellBitmap(layer, index, scratch)) return;
  // The drawing into the canvas split in two: the stretch into the covered
  // part of the canvas here, the blend there when the cell's turn comes.
  const TRect& rect = project_.Layer(layer).Cells[std::size_t(index)].Rect;
  const TRect r{rect.Left - originX, rect.Top - originY, rect.Right - originX, rect.Bottom - originY};
  const TRect covered{std::max(r.Left, canvasBounds.Left), std::max(r.Top, canvasBounds.Top),
                      std::min(r.Right, canvasBounds.Right), std::min(r.Bottom, canvasBounds.Bottom)};
  if (covered.IsEmpty()) return;
  out.x = covered.Left;
  out.y = covered.Top;
  out.patch.SetSize(covered.Width(), covered.Height());
  const TBitmap32& cb = scratch.cellBitmap;
  out.patch.Draw(TRect{r.Left - out.x, r.Top - out.y, r.Right - out.x, r.Bottom - out.y},
                 cb.BoundsRect(), cb, TDrawStyle{TDrawMode::Opaque, 255, cb.StretchFilter});
}

void TCompositor::PutCell(const TPreparedCell& cell, TBitmap32& target) {
  for (int y = 0; y < cell.patch.Height(); ++y) {
    const TColor32* src = cell.patch.ScanLine(y);
    TColor32* dst = target.ScanLine(cell.y + y) + cell.x;
    for (int x = 0; x < cell.patch.Width(); ++x) dst[x] = BlendPixel(src[x], dst[x], 255);
  }
}

void TCompositor::DrawLayerCells(int layer, const TRect& rect, TBitmap32& canvas,
                                 TProgress& progress) {
  TZBLayer& l = project_.Layer(layer);
  std::int64_t placed = 0;
  std::vector<int> todo;  // the placed cells that meet the rect, in array order
  for (int i = 0; i < l.CellCount; ++i) {
    const TLayerCell& c = l.Cells[std::size_t(i)];
    if (!c.Placed) continue;
    ++placed;
    if (CellMeetsRect(c.Rect, rect)) todo.push_back(i);
  }
  const int threads = std::min<std::int64_t>(Threads > 0 ? Threads : ThreadCount(),
                                              std::int64_t(todo.size()));

  // Other threads prepare the cells in array order, up to 32 to a hand-over
  // (fewer for large cells), a few hand-overs per thread ahead of the cell
  // being put down, the prepared cells within about 32 MiB; this thread puts
  // them down one by one in that order.
  const std::int64_t cellBytes =
      std::max<std::int64_t>(std::int64_t(project_.CellWidth) * project_.CellHeight * 4, 64);
  const std::int64_t chunk = std::clamp<std::int64_t>((1 << 20) / cellBytes, 1, 32);
  const std::int64_t window =
      std::clamp<std::int64_t>((std::int64_t(32) << 20) / (chunk * cellBytes), 2, 4 * std::int64_t(threads));
  std::vector<TPreparedCell> ring(threads > 1 ? std::size_t(chunk * window) : 0);
  std::optional<TPreparedInOrder> prepared;
  if (threads > 1)
    prepared.emplace(
        std::int64_t(todo.size()), chunk, window,
        [&](std::int64_t j) {
          thread_local TScratch scratch;
          PrepareCell(layer, todo[std::size_t(j)], canvas.BoundsRect(), rect.Left, rect.Top, scratch,
                      ring[std::size_t(j) % ring.size()]);
        },
        threads);

  progress.Stage("Drawing cells", placed);
  std::int64_t k = 0;
  std::size_t j = 0;
  for (int i = 0; i < l.CellCount; ++i) {
    if (!l.Cells[std::size_t(i)].Placed) continue;
    if (j < todo.size() && todo[j] == i) {
      if (!prepared) {
        DrawCell(layer, i, canvas, rect.Left, rect.Top);
      } else {
        prepared->Await(std::int64_t(j));
        TPreparedCell& cell = ring[j % ring.size()];
        PutCell(cell, canvas);
        cell = TPreparedCell{};
      }
      ++j;
    }
    ++k;
    progress.Progress(int(k * 100 / placed));
    progress.Step(k);
    progress.Yield();
  }
}

void TCompositor::DrawLayers(const TRect& rect, TBitmap32& canvas, TProgress& progress) {
  PlanUses(rect);
  for (int k = 1; k <= kLayerCount; ++k)
    if (project_.Layer(k).Enabled) DrawLayerCells(k, rect, canvas, progress);
  slots_.clear();
}

namespace {

// Whether `file` holds exactly the bytes SaveBitmap32 writes for `page`;
// read a batch of rows at a time, never whole.
bool SavedPageIs(const fs::path& file, const TBitmap32& page, std::int32_t pixelsPerMetre) {
  try {
    const std::size_t rowBytes = std::size_t(page.Width()) * 4;
    TInputFile in(file, kBmp32HeaderSize + rowBytes * std::size_t(page.Height()));
    if (in.Size() != kBmp32HeaderSize + rowBytes * std::size_t(page.Height())) return false;
    const auto header = Bmp32Header(page, pixelsPerMetre);
    std::vector<std::uint8_t> have(std::max(kBmp32HeaderSize, rowBytes)), want(rowBytes);
    in.ReadExactly(have.data(), kBmp32HeaderSize);
    if (!std::equal(header.begin(), header.end(), have.begin())) return false;
    for (int row = 0; row < page.Height(); ++row) {
      in.ReadExactly(have.data(), rowBytes);
      Bmp32Row(page, row, want.data());
      if (!std::equal(want.begin(), want.end(), have.begin())) return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The saved page file when it is a picture of the page size.
bool LoadSavedPage(const fs::path& file, TBitmap32& page) {
  TBitmap32 saved;
  try {
    LoadPicture32(saved, file);
  } catch (const std::exception&) {
    return false;
  }
  if (saved.Width() != page.Width() || saved.Height() != page.Height()) return false;
  page = std::move(saved);
  return true;
}

}  // namespace

std::string DrawMosaicPages(TzbProject07& project, TCompositor& compositor, TBitmap32& canvas,
                            TProgress& progress, TSavedPages* saved) {
  const int mw = project.MosaicWidth, mh = project.MosaicHeight;
  // A page larger than the mosaic is cut to it.
  const TPageGrid grid = MosaicPageGrid(project);
  const int pw = grid.Width, ph = grid.Height, nx = grid.Columns, ny = grid.Rows;
  const TColor32 border = Color32FromColor(project.BorderColor);

  progress.Log("Draw Mosaics");
  progress.Log("Clearning Main Mosaic Canvas");
  canvas.Clear(border);
  progress.Log("drawing tiles");
  progress.Yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  // One page is drawn straight into the canvas. Several pages are drawn one
  // by one into a page bitmap, and each page's part of the mosaic is copied
  // into the canvas, which then holds the whole mosaic for the view.
  const bool whole = nx * ny == 1;
  TBitmap32 page;
  if (!whole) canvas.SetSize(mw, mh, border);
  std::string last;
  for (int x = 0; x < nx; ++x)
    for (int y = 0; y < ny; ++y) {
      const TRect rect{x * pw, y * ph, std::min((x + 1) * pw, mw), std::min((y + 1) * ph, mh)};
      TBitmap32& target = whole ? canvas : page;
      target.SetSize(pw, ph, border);
      const std::int64_t lostBefore = compositor.CellsNotDrawn();
      compositor.DrawLayers(rect, target, progress);
      const fs::path file = PageFilePath(project, grid, x, y);
      // Only the last page saved carries the print resolution.
      const bool lastPage = x == nx - 1 && y == ny - 1;
      const std::int32_t ppm = lastPage ? PixelsPerMetre(project.Ppi) : 0;
      if (!saved) {
        SaveBitmap32(target, file, ppm);
      } else if ((saved->CellsLost || compositor.CellsNotDrawn() > lostBefore) &&
                 LoadSavedPage(file, target)) {
        ++saved->Kept;
      } else if (SavedPageIs(file, target, ppm)) {
        ++saved->Unchanged;
      } else {
        SaveBitmap32(target, file, ppm);
        ++saved->Written;
      }
      last = file.string();
      if (!whole) CopyPagePart(page, rect, canvas);
    }
  progress.Log("Draw Mosaics.......................Done");
  progress.Log("PhotoMosaic Saved to " + last);
  return last;
}

TPageGrid MosaicPageGrid(const TzbProject07& project) {
  const int mw = project.MosaicWidth, mh = project.MosaicHeight;
  const bool single = project.PageWidth < 1 || project.PageHeight < 1;
  TPageGrid g;
  g.Width = single ? mw : std::min(project.PageWidth, mw);
  g.Height = single ? mh : std::min(project.PageHeight, mh);
  g.Columns = g.Width > 0 ? mw / g.Width + (mw % g.Width ? 1 : 0) : 1;
  g.Rows = g.Height > 0 ? mh / g.Height + (mh % g.Height ? 1 : 0) : 1;
  return g;
}

fs::path PageFilePath(const TzbProject07& project, const TPageGrid& grid, int x, int y) {
  return fs::path(project.Projectpath) /
         (grid.Columns * grid.Rows == 1
              ? std::string("output.bmp")
              : "output_x" + std::to_string(x) + "y" + std::to_string(y) + ".bmp");
}

}  // namespace zb
