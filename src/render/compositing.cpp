#include "compositing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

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

// The cell shape of a photo decoded at 1/scale, as alpha (0..255) of a
// width x height picture. The border is a number of pixels of the full
// picture, so the mask and its frame are laid out at full size (width x
// scale by height x scale) and every pixel gets the share of its scale x
// scale full-size pixels that lie inside the shape. At scale 1 this is the
// plain shape: 255 inside, 0 elsewhere.
TBitmap32 ShapeAlpha(const TBitmap32& mask, int width, int height, int border, int scale) {
  TBitmap32 shape(width, height, 0);
  const int fullW = width * scale, fullH = height * scale;
  const int mw = fullW - border, mh = fullH - border, b = border / 2;
  if (mw <= 0 || mh <= 0 || mask.Empty()) return shape;
  TBitmap32 resized;
  Resize32(mask, resized, mw, mh);
  std::vector<std::uint32_t> inside(std::size_t(width) * std::size_t(height), 0);
  for (int y = 0; y < mh; ++y) {
    const TColor32* m = resized.ScanLine(y);
    std::uint32_t* row = inside.data() + std::size_t((y + b) / scale) * std::size_t(width);
    for (int x = 0; x < mw; ++x)
      if (BlueOf(m[x]) != 0) ++row[(x + b) / scale];
  }
  const std::uint32_t n = std::uint32_t(scale) * std::uint32_t(scale);
  for (int y = 0; y < height; ++y) {
    TColor32* d = shape.ScanLine(y);
    const std::uint32_t* row = inside.data() + std::size_t(y) * std::size_t(width);
    for (int x = 0; x < width; ++x) d[x] = TColor32((row[x] * 255 + n / 2) / n) << 24;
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

const TKeptPictures::TKept* TCompositor::KeptPicture(int photo) const {
  if (!Kept || !ReducedDecode) return nullptr;
  const TKeptPictures::TKept* k = Kept->Find(photo);
  if (!k) return nullptr;
  const TCellDecodeRule rule = CellDecodeRule(project_, Framed());
  // Both rules pick the largest scale up to their limit that keeps the
  // sides; a kept picture below its own limit took the largest scale that
  // keeps the sides at all, which this rule takes when its limit allows.
  if (Kept->MinSide != rule.MinSide ||
      !(Kept->MaxScale == rule.MaxScale || (k->Scale < Kept->MaxScale && k->Scale <= rule.MaxScale)))
    return nullptr;
  return k;
}

TCompositor::TPreparedPhoto TCompositor::LoadPreparedPhoto(int photo) {
  TBitmap32 picture;
  int scale = 1;
  if (const TKeptPictures::TKept* kept = KeptPicture(photo)) {
    ++keptUsed_;
    picture = kept->Bitmap();
    scale = kept->Scale;
  } else if (photo >= 0 && std::size_t(photo) < photos_.size()) {
    const std::string& file = photos_[std::size_t(photo)];
    ++decoded_;
    // A photo that fails now (changed since it was indexed) is drawn as
    // nothing: the cell shows the canvas, as for a missing file.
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
  if (project_.CropCellImage) CropToAspect(picture, picture, project_.CellWidth, project_.CellHeight);
  if (project_.MonochromeCells) MakeGrey(picture, picture);
  return TPreparedPhoto{std::move(picture), scale};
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

const TBitmap32& TCompositor::ShapeFor(int layer, int width, int height, int scale) {
  std::lock_guard lock(shapesMutex_);
  const auto key = std::make_tuple(layer, width, height, scale);
  if (auto it = shapes_.find(key); it != shapes_.end()) return it->second;
  return shapes_[key] =
             ShapeAlpha(project_.Layer(layer).MaskBitmap, width, height, project_.BorderSize, scale);
}

bool TCompositor::PrepareCellBitmap(int layer, int index, TScratch& scratch) {
  TZBLayer& l = project_.Layer(layer);
  TLayerCell& cell = l.Cells.at(std::size_t(index));
  if (!cell.Placed) return false;
  TBitmap32& cellBitmap = scratch.cellBitmap;

  // Crop, grey, colour shift toward the cell, mirror.
  // A shift beyond 255 saturates every channel just as 255 does.
  const auto shift = [](std::int32_t v) { return -std::clamp(v, -255, 255); };
  int scale = 1;
  {
    TPreparedPhoto unplanned;
    const TPreparedPhoto& prepared = PreparedPhoto(cell.PhotoIndex, unplanned);
    scale = prepared.scale;
    OffsetChannels(prepared.picture, cellBitmap, shift(cell.ShiftR), shift(cell.ShiftG),
                   shift(cell.ShiftB));
  }
  Used(cell.PhotoIndex);
  Mirror(cellBitmap, cellBitmap, cell.FlipH, cell.FlipV);

  // How far the shifted photo still is from the cell.
  const ColorSignature before = ComputeSignature(cellBitmap);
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
  cell.ErrorAfter = RmsError(ComputeSignature(cellBitmap), cell.Signature);

  // Opacity, then the cell shape with its border frame.
  cellBitmap.SetAlpha(std::uint8_t(std::clamp(project_.AlphaPen, 0, 255)));
  if (l.LayerPattern.HasMaskImage)
    ApplyShapeAlpha(cellBitmap, ShapeFor(layer, cellBitmap.Width(), cellBitmap.Height(), scale));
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
  const int threads = Threads > 0 ? Threads : int(std::max(1u, std::thread::hardware_concurrency()));

  // Workers prepare cells in array order, at most `window` ahead of the cell
  // being put down; this thread puts them down one by one in that order.
  std::mutex m;
  std::condition_variable cv;
  const std::size_t window = 64;
  std::vector<TPreparedCell> ready(threads > 1 ? todo.size() : 0);
  std::vector<std::exception_ptr> errors(ready.size());
  std::vector<std::uint8_t> done(ready.size(), 0);
  std::size_t next = 0, consumed = 0;
  bool stop = false;
  std::vector<std::jthread> workers;
  if (threads > 1 && todo.size() > 1) {
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&] {
        TScratch scratch;
        for (;;) {
          std::size_t j;
          {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return stop || (next < todo.size() && next < consumed + window); });
            if (stop || next >= todo.size()) return;
            j = next++;
          }
          try {
            PrepareCell(layer, todo[j], canvas.BoundsRect(), rect.Left, rect.Top, scratch, ready[j]);
          } catch (...) {
            errors[j] = std::current_exception();
          }
          std::lock_guard lock(m);
          done[j] = 1;
          cv.notify_all();
        }
      });
  }
  struct Stop {  // the workers end before this call returns, also on error
    std::mutex& m;
    std::condition_variable& cv;
    bool& stop;
    std::vector<std::jthread>& workers;
    ~Stop() {
      {
        std::lock_guard lock(m);
        stop = true;
      }
      cv.notify_all();
      workers.clear();
    }
  } stopper{m, cv, stop, workers};

  progress.Stage("Drawing cells", placed);
  std::int64_t k = 0;
  std::size_t j = 0;
  for (int i = 0; i < l.CellCount; ++i) {
    if (!l.Cells[std::size_t(i)].Placed) continue;
    if (j < todo.size() && todo[j] == i) {
      if (workers.empty()) {
        DrawCell(layer, i, canvas, rect.Left, rect.Top);
      } else {
        {
          std::unique_lock lock(m);
          cv.wait(lock, [&] { return done[j] != 0; });
        }
        if (errors[j]) std::rethrow_exception(errors[j]);
        PutCell(ready[j], canvas);
        ready[j] = TPreparedCell{};
        {
          std::lock_guard lock(m);
          consumed = j + 1;
        }
        cv.notify_all();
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

std::string DrawMosaicPages(TzbProject07& project, TCompositor& compositor, TBitmap32& canvas,
                            TProgress& progress) {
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
      compositor.DrawLayers(rect, target, progress);
      const fs::path file = PageFilePath(project, grid, x, y);
      // Only the last page saved carries the print resolution.
      const bool lastPage = x == nx - 1 && y == ny - 1;
      SaveBitmap32(target, file, lastPage ? PixelsPerMetre(project.Ppi) : 0);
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
