// SPDX-License-Identifier: GPL-3.0-or-later
#include "cell_tools.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "imaging/image_files.h"
#include "imaging/pixel_ops.h"
#include "imaging/resample.h"
#include "library/color_index.h"
#include "model/project_files.h"
#include "render/compositing.h"
#include "render/reports.h"

namespace fs = std::filesystem;

namespace zb {
namespace {

// Cells of a layer that the tools may address.
std::size_t CellsOf(const TZBLayer& l) {
  // The maximum comes before the conversion because a negative count would turn into a huge
  // unsigned number. With 10 records, a CellCount of 7 gives 7 and one of -1 gives 0.
  return std::min(l.Cells.size(), std::size_t(std::max(l.CellCount, 0)));
}

// Hands f a reference to each placed cell of the enabled layers, so f can change the record
// itself. Cells of disabled layers keep their flags.
template <typename F>
void ForPlacedCells(TzbProject07& project, F f) {
  for (int k = 1; k <= kLayerCount; ++k) {
    TZBLayer& l = project.Layer(k);
    if (!l.Enabled) continue;
    const std::size_t n = CellsOf(l);
    for (std::size_t i = 0; i < n; ++i)
      if (l.Cells[i].Placed) f(l.Cells[i]);
  }
}

void ClearSelected(TzbProject07& project) {
  ForPlacedCells(project, [](TLayerCell& c) { c.Selected = 0; });
}

// Both limits are needed before a record is read: PhotoCount says how many photos are valid, and
// Records.size() how many can be addressed.
bool PhotoKnown(const TRenderEngine& e, int photo) {
  return photo >= 0 && photo < e.LibInfo.PhotoCount && std::size_t(photo) < e.LibInfo.Records.size();
}

// A photo of the list whose file is gone or cannot be read.
bool PhotoGone(const TRenderEngine& e, int photo) {
  // An index outside the list gives false: nothing is known about such a photo, so it is not
  // reported as gone.
  return photo >= 0 && std::size_t(photo) < e.RenderCellImgList.size() &&
         !PhotoReadable(e.RenderCellImgList[std::size_t(photo)]);
}

// Does no range check. Callers pass a cell found by FindCellAt or one that CellExists has
// confirmed.
TLayerCell& CellOf(TRenderEngine& e, const TCellRef& c) {
  return e.Project.Layer(c.Layer).Cells[std::size_t(c.Index)];
}

// A hash of the signatures of the index's photos, four words side by side.
std::uint64_t SignaturesHash(const TLibInfo& info) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  // Different seeds make the same values give different results in different lanes.
  std::uint64_t h[4] = {1, 2, 3, 4};
  const std::size_t n = std::min(info.Records.size(), std::size_t(std::max(info.PhotoCount, 0)));
  for (std::size_t p = 0; p < n; ++p) {
    const auto& sig = info.Records[p].Signature.Values;
    std::size_t q = 0;
    for (; q + 4 <= sig.size(); q += 4)
      for (std::size_t j = 0; j < 4; ++j) h[j] = (h[j] ^ std::uint32_t(sig[q + j])) * kMul;
    // Takes the values left over from the groups of four: of 10 values, the loop above handles 0
    // to 7 and this one 8 and 9.
    for (; q < sig.size(); ++q) h[0] = (h[0] ^ std::uint32_t(sig[q])) * kMul;
  }
  // Each lane is shifted or multiplied in its own way, so two equal lanes do not simply cancel
  // out.
  return h[0] ^ (h[1] >> 1) ^ (h[2] << 7) ^ (h[3] * kMul);
}

}  // namespace

std::optional<TCellRef> FindCellAt(const TzbProject07& project, int px, int py) {
  // The last containing cell in layer and index order is the first one
  // met walking backwards.
  for (int k = kLayerCount; k >= 1; --k) {
    const TZBLayer& l = project.Layer(k);
    if (!l.Enabled) continue;
    // Tests before it decrements, so the index runs from n - 1 down to 0 and an empty layer is
    // passed over without unsigned wraparound.
    for (std::size_t i = CellsOf(l); i-- > 0;) {
      const TLayerCell& c = l.Cells[i];
      // All four edges count as inside. Where one cell ends at x 50 and the next begins there,
      // both contain 50 and the one with the higher index is returned.
      if (c.Rect.Left <= px && px <= c.Rect.Right && c.Rect.Top <= py && py <= c.Rect.Bottom &&
          c.Placed)
        return TCellRef{k, int(i)};
    }
  }
  return std::nullopt;
}

std::string CellPositionText(const TLayerCell& cell) {
  return "Cell Position: x" + std::to_string(cell.Rect.Left) + " y" + std::to_string(cell.Rect.Top);
}

std::string GoodPicCountText(int count) { return "Good pic count = " + std::to_string(count); }

std::string FinalDifferenceText(const TLayerCell& cell) {
  return "Final Difference: " + std::to_string(cell.ErrorAfter);
}

std::string FileNameText(const std::vector<std::string>& photos, int photo) {
  return "file name: " +
         (photo >= 0 && std::size_t(photo) < photos.size() ? photos[std::size_t(photo)] : std::string());
}

// Scales the stored difference by 64, takes the root and cuts off the fraction: 6400 gives 10, and
// 6500 gives 10.07 and so also 10. The difference must not be negative, as the root would not be a
// number.
int ShownDifference(std::int32_t diff) { return int(std::trunc(std::sqrt(double(diff) / 64.0))); }

std::string AbsoluteDifferenceText(std::int32_t diff) {
  return "Absolute Difference: " + std::to_string(ShownDifference(diff));
}

std::string TotalCountText(int count) { return "Total Count =" + std::to_string(count); }

// ---------------------------------------------------------------------------

TMatcher& TCellTools::SearchMatcher() {
  TRenderEngine& e = engine_;
  if (Plain) {
    // A plain matcher is built anew on each call, and the key is reset so that it does not
    // describe this matcher as a reusable one.
    matcher_ = std::make_unique<TMatcher>(e.Project, e.LibInfo, e.MaskShapes, *e.Random);
    matcher_->Plain = true;
    matcherKey_ = TMatcherKey{};
    return *matcher_;
  }
  // The key holds what the kept matcher was built from. Use counts are not part of it, so a change
  // of those alone does not cause a rebuild.
  const TMatcherKey key{e.LayoutGeneration, SignaturesHash(e.LibInfo), e.LibInfo.Records.data(),
                        e.LibInfo.PhotoCount, e.Random};
  if (!matcher_ || !(key == matcherKey_)) {
    // Frees the old matcher before the new one is built, so the two do not take up memory
    // together.
    matcher_.reset();
    matcher_ = std::make_unique<TMatcher>(e.Project, e.LibInfo, e.MaskShapes, *e.Random);
    matcherKey_ = key;
  }
  return *matcher_;
}

bool TCellTools::CellExists(const TCellRef& c) const {
  // Layers count from 1 and cells from 0. The layer is checked first because the next line uses it
  // to fetch the layer.
  if (c.Layer < 1 || c.Layer > kLayerCount || c.Index < 0) return false;
  return std::size_t(c.Index) < CellsOf(engine_.Project.Layer(c.Layer));
}

void TCellTools::HoverCell(int px, int py) {
  // Clearing first leaves at most one cell hovered, and none when the point is outside every cell.
  ForPlacedCells(engine_.Project, [](TLayerCell& c) { c.Hovered = 0; });
  if (const auto c = FindCellAt(px, py)) CellOf(engine_, *c).Hovered = 1;
}

std::optional<TStatusTexts> TCellTools::ShowCellInfo(int px, int py) {
  if (engine_.Running) return std::nullopt;
  // The old selection goes even if the click hits no cell.
  ClearSelected(engine_.Project);
  const auto ref = FindCellAt(px, py);
  if (!ref) return std::nullopt;
  TLayerCell& cell = CellOf(engine_, *ref);
  cell.Selected = 1;

  // How many photos would fit: the search runs as if the cell were empty,
  // and the record keeps everything it had.
  const TLayerCell kept = cell;
  cell.Placed = 0;
  const int count = SearchMatcher().PickPhoto(ref->Layer, ref->Index).second;
  cell = kept;

  TStatusTexts t;
  t.Panels[0] = CellPositionText(cell);
  t.Panels[1] = GoodPicCountText(count);
  t.Panels[2] = FinalDifferenceText(cell);
  t.Panels[3] = FileNameText(engine_.RenderCellImgList, cell.PhotoIndex);
  if (cell.Placed && PhotoGone(engine_, cell.PhotoIndex))
    *t.Panels[3] += " - the photo is missing, the cell is drawn empty";
  return t;
}

bool TCellTools::ChangeCellFast(int px, int py) {
  if (engine_.Running) return false;
  ClearSelected(engine_.Project);
  const auto ref = FindCellAt(px, py);
  if (!ref) return false;
  TLayerCell& cell = CellOf(engine_, *ref);
  // Must come before the use count and the cell are touched, since it records their state before
  // the change.
  history_.Begin(cell.Rect);
  const TLayerCell kept = cell;
  const int old = cell.PhotoIndex;
  const bool counted = PhotoKnown(engine_, old);
  const std::int32_t oldUses = counted ? engine_.LibInfo.UseCount(old) : 0;
  // The photo leaves the cell: it no longer counts for the repeat rules.
  if (counted && oldUses > 0) --engine_.LibInfo.UseCount(old);
  // Each pass ends the search or marks one more unreadable photo, so the choice shrinks until a
  // readable photo is found or no candidate is left.
  for (;;) {
    cell.Placed = 0;
    SearchMatcher().AssignCellPhoto(ref->Layer, ref->Index);
    if (!cell.Placed) break;
    const int chosen = cell.PhotoIndex;
    if (!PhotoGone(engine_, chosen)) {
      // The redraw comes before Commit because Commit copies the new canvas pixels and the error
      // fields that drawing sets.
      RedrawArea(cell.Rect);
      history_.Commit();
      return true;
    }
    // Gone since the index was made: it is never offered again.
    if (engine_.LibInfo.UseCount(chosen) > 0) --engine_.LibInfo.UseCount(chosen);
    MarkUnreadable(engine_.LibInfo, chosen);
  }
  // No candidate: the cell keeps the photo it shows.
  cell = kept;
  if (counted) engine_.LibInfo.UseCount(old) = oldUses;
  history_.Abandon();
  return false;
}

void TCellTools::DrawArea(const TRect& area, const TRect& pageRect, TBitmap32& target) {
  TzbProject07& p = engine_.Project;
  // The border colour fills the target first, so it shows wherever no cell is drawn.
  target.SetSize(area.Width(), area.Height(), Color32FromColor(p.BorderColor));
  TCompositor compositor(p, engine_.MainImageBitmap, engine_.RenderCellImgList);
  compositor.ReducedDecode = engine_.ReducedDecode;
  // Layers and cells are drawn in rising order, later ones over earlier ones; FindCellAt walks the
  // other way to hit the one on top.
  for (int k = 1; k <= kLayerCount; ++k) {
    const TZBLayer& l = p.Layer(k);
    if (!l.Enabled) continue;
    const std::size_t n = CellsOf(l);
    for (std::size_t i = 0; i < n; ++i) {
      const TLayerCell& c = l.Cells[i];
      // The area picks the cells needed here and pageRect those that belong to the page. The
      // offset puts the area's corner at 0,0 of the target.
      if (c.Placed && CellMeetsRect(c.Rect, area) && CellMeetsRect(c.Rect, pageRect))
        compositor.DrawCell(k, int(i), target, area.Left, area.Top);
    }
  }
}

void TCellTools::RedrawArea(const TRect& area) {
  const TzbProject07& p = engine_.Project;
  TBitmap32& canvas = engine_.MosaicCanvas;
  const TRect a = Intersect(area, canvas.BoundsRect());
  if (!a.IsEmpty()) {
    TBitmap32 part;
    // Drawn into a separate bitmap of the cut size and then copied, so canvas pixels outside the
    // area stay untouched.
    DrawArea(a, TRect{0, 0, p.MosaicWidth, p.MosaicHeight}, part);
    canvas.Draw(a.Left, a.Top, part);
    changed_.push_back(a);
  }
  // Takes the uncut area, even if none of it lies on the canvas, because saving tests this list
  // against the page files.
  MarkDirty(area);
}

std::optional<TRect> TCellTools::Undo() {
  const std::optional<TRect> area = history_.Undo();
  if (area) {
    // The history has already put the canvas pixels back. What remains is to note the area for the
    // page files and for whoever collects changed areas.
    MarkDirty(*area);
    changed_.push_back(*area);
  }
  return area;
}

std::optional<TRect> TCellTools::Redo() {
  const std::optional<TRect> area = history_.Redo();
  if (area) {
    MarkDirty(*area);
    changed_.push_back(*area);
  }
  return area;
}

std::vector<TRect> TCellTools::TakeChangedAreas() {
  std::vector<TRect> areas;
  // Swapping with an empty list hands over the areas and clears the store in one step, so an area
  // is reported once.
  areas.swap(changed_);
  return areas;
}

void TCellTools::MarkDirty(const TRect& area) {
  // Areas belong to one layout, so a new generation starts an empty list.
  if (dirtyGeneration_ != engine_.LayoutGeneration) {
    dirty_.clear();
    dirtyGeneration_ = engine_.LayoutGeneration;
  }
  // Changing the same cell twice adds its rectangle once, and saving redraws it once.
  if (std::find(dirty_.begin(), dirty_.end(), area) == dirty_.end()) dirty_.push_back(area);
}

bool TCellTools::HasUnsavedEdits() const {
  // The list alone is not enough: after a change is undone its area is still in dirty_, but the
  // history is back at the saved state and nothing needs saving.
  return !dirty_.empty() && dirtyGeneration_ == engine_.LayoutGeneration && !history_.AtSavedState();
}

std::vector<std::pair<int, int>> TCellTools::TouchedPages() const {
  std::vector<std::pair<int, int>> pages;
  if (!HasUnsavedEdits()) return pages;
  const TPageGrid g = MosaicPageGrid(engine_.Project);
  for (int x = 0; x < g.Columns; ++x)
    for (int y = 0; y < g.Rows; ++y) {
      // With pages of 1000 by 800, page 1,0 covers x 1000 to 2000 and y 0 to 800.
      const TRect page{x * g.Width, y * g.Height, (x + 1) * g.Width, (y + 1) * g.Height};
      if (std::any_of(dirty_.begin(), dirty_.end(),
                      [&](const TRect& d) { return CellMeetsRect(d, page); }))
        pages.emplace_back(x, y);
    }
  return pages;
}

void TCellTools::WritePage(int x, int y) {
  const TzbProject07& p = engine_.Project;
  const TPageGrid g = MosaicPageGrid(p);
  const TRect area{x * g.Width, y * g.Height, (x + 1) * g.Width, (y + 1) * g.Height};
  // The last column or row can reach past the mosaic. If the mosaic is 2500 wide and pages are
  // 1000, the third page spans 2000 to 3000 but takes cells from 2000 to 2500.
  const TRect pageRect =
      Intersect(area, TRect{0, 0, p.MosaicWidth, p.MosaicHeight});
  const fs::path file = PageFilePath(p, g, x, y);

  // The page as saved, with the changed areas drawn again; a page file that
  // is missing or of another size is drawn whole.
  TBitmap32 page;
  std::error_code ec;
  // With the error code argument a file system error gives false instead of an exception, and the
  // page is drawn whole.
  if (fs::is_regular_file(file, ec)) {
    try {
      LoadPicture32(page, file);
    } catch (const ImageFileError&) {
      // Drops a partly loaded picture; the empty bitmap then fails the size test below.
      page = TBitmap32();
    }
  }
  if (page.Width() != g.Width || page.Height() != g.Height) {
    DrawArea(area, pageRect, page);
  } else {
    for (const TRect& d : dirty_) {
      const TRect a = Intersect(d, area);
      if (a.IsEmpty()) continue;
      TBitmap32 part;
      DrawArea(a, pageRect, part);
      // Positions change from mosaic to page: an area starting at x 1200 lands at 200 on a page
      // that starts at 1000.
      page.Draw(a.Left - area.Left, a.Top - area.Top, part);
    }
  }

  // The last page carries the print resolution.
  const bool lastPage = x == g.Columns - 1 && y == g.Rows - 1;
  SaveBitmap32(page, file, lastPage ? PixelsPerMetre(p.Ppi) : 0);
}

void TCellTools::SaveProject() {
  TzbProject07& p = engine_.Project;
  // The project files are written even without cell edits; layers, index, pages and reports follow
  // when there are some.
  SaveProjectFiles(p);
  if (!HasUnsavedEdits()) return;
  SaveLayers(p);
  SaveIndex(engine_.LibInfo, p.Projectpath);
  for (const auto& [x, y] : TouchedPages()) WritePage(x, y);
  // The reports describe the saved layout, as a render of it writes them.
  WriteRenderReports(p, engine_.LibInfo, engine_.RenderCellImgList, p.Projectpath);
  // Comes last because TouchedPages and WritePage read dirty_. If a write above throws, the edits
  // still count as unsaved.
  dirty_.clear();
  history_.MarkSaved();
}

// ---------------------------------------------------------------------------

bool TCellPicker::Open(int px, int py) {
  TRenderEngine& e = tools_->Engine();
  if (e.Running) return false;
  ClearSelected(e.Project);
  const auto ref = tools_->FindCellAt(px, py);
  return ref && OpenCell(*ref);
}

bool TCellPicker::OpenCell(const TCellRef& ref) {
  TRenderEngine& e = tools_->Engine();
  if (e.Running || !tools_->CellExists(ref)) return false;
  TLayerCell& cell = CellOf(e, ref);
  const TLayerCell kept = cell;
  // The search runs as if the cell were empty and its photo free again.
  const bool counted = cell.Placed && PhotoKnown(e, cell.PhotoIndex);
  if (counted) --e.LibInfo.UseCount(cell.PhotoIndex);
  cell.Placed = 0;
  PickerCount = tools_->SearchMatcher().ChooseCandidates(ref.Layer, ref.Index, PickerCandidates);
  // The record must be back before the next line, which reads the original PhotoIndex from it.
  cell = kept;
  if (counted) ++e.LibInfo.UseCount(cell.PhotoIndex);

  PickerLayer = ref.Layer;
  PickerCell = ref.Index;
  PickerFirst = 0;
  // The candidates fit this layout alone; Valid compares the number before they are shown or
  // applied.
  generation_ = e.LayoutGeneration;
  open_ = true;
  return true;
}

bool TCellPicker::Valid() const {
  return open_ && generation_ == tools_->Engine().LayoutGeneration &&
         tools_->CellExists(TCellRef{PickerLayer, PickerCell});
}

void TCellPicker::CandidatePreview(int c, TBitmap32& picture) const {
  // Set first, so each early return below leaves an empty picture and not the previous candidate.
  picture = TBitmap32();
  if (c < 0 || c >= PickerCount || !Valid()) return;
  TRenderEngine& e = tools_->Engine();
  const TzbProject07& p = e.Project;
  const MatchCandidate& cand = PickerCandidates[std::size_t(c)];
  if (!PhotoKnown(e, cand.PhotoIndex)) return;
  const TLayerCell& cell = p.Layer(PickerLayer).Cells[std::size_t(PickerCell)];
  // The same offsets and curve as in ApplyCandidate, so the preview shows the colour shift the
  // cell would get.
  const std::array<int, 3> shift = EnhanceShifts(
      PhotoCellOffsets(e.LibInfo.Signature(cand.PhotoIndex), cell.Signature, p.MonochromeCells),
      p.EnhanceCurve);

  TBitmap32 photo;
  if (std::size_t(cand.PhotoIndex) < e.RenderCellImgList.size()) {
    try {
      LoadImageFile32AtLeast(photo, e.RenderCellImgList[std::size_t(cand.PhotoIndex)], kPreviewSize);
    } catch (const ImageFileError&) {
      photo = TBitmap32();
    }
  }
  if (photo.Empty()) return;
  if (p.CropCellImage && p.CellWidth > 0 && p.CellHeight > 0)
    CropToAspect(photo, photo, p.CellWidth, p.CellHeight);
  if (p.MonochromeCells) MakeGrey(photo, photo);
  // The shifts are stored as blue, green, red, as ApplyCandidate assigns them; here they are
  // passed in reverse order and negated.
  OffsetChannels(photo, photo, -shift[2], -shift[1], -shift[0]);
  // The low byte of Flags is the vertical flip and the next byte the horizontal one, so 0x0100
  // flips horizontally only.
  Mirror(photo, photo, (cand.Flags >> 8) & 0xFF, cand.Flags & 0xFF);
  FitIntoRect(photo, picture, TRect{0, 0, kPreviewSize, kPreviewSize});
}

void TCellPicker::SlotPreview(int slot, TBitmap32& picture, std::string& label) const {
  // The grey square is drawn before the checks, so a slot without a candidate still has the full
  // preview size.
  picture.SetSize(kPreviewSize, kPreviewSize, Color32(128, 128, 128));
  label.clear();
  // Slots count from the first candidate shown: with PickerFirst at 12, slot 2 is candidate 14.
  const int c = PickerFirst + slot;
  if (slot < 0 || slot >= kSlots || c < 0 || c >= PickerCount || !Valid()) return;
  TBitmap32 fitted;
  CandidatePreview(c, fitted);
  picture.Draw(0, 0, fitted);
  label = AbsoluteDifferenceText(PickerCandidates[std::size_t(c)].Diff);
}

std::optional<TStatusTexts> TCellPicker::ApplySlot(int slot) {
  if (slot < 0 || slot >= kSlots) return std::nullopt;
  return ApplyCandidate(PickerFirst + slot);
}

std::optional<TStatusTexts> TCellPicker::ApplyCandidate(int c) {
  TRenderEngine& e = tools_->Engine();
  if (e.Running || c < 0 || c >= PickerCount || !Valid()) return std::nullopt;
  const MatchCandidate& cand = PickerCandidates[std::size_t(c)];
  const int photo = cand.PhotoIndex;
  if (!PhotoKnown(e, photo)) return std::nullopt;
  if (PhotoGone(e, photo)) {
    // Gone since the list was made: the cell stays as it is, and says why.
    MarkUnreadable(e.LibInfo, photo);
    TStatusTexts t;
    // PhotoGone has already checked the index against this list, so the lookup is in range.
    t.Panels[3] = "Not placed: the photo " + e.RenderCellImgList[std::size_t(photo)] + " is missing";
    return t;
  }
  const TzbProject07& p = e.Project;
  TLayerCell& cell = CellOf(e, TCellRef{PickerLayer, PickerCell});

  // Opens the step before the first use count or cell field changes, so that Undo can bring all of
  // them back.
  tools_->History().Begin(cell.Rect);
  // The use moves from the photo leaving the cell to the one coming in.
  if (cell.Placed && PhotoKnown(e, cell.PhotoIndex) && e.LibInfo.UseCount(cell.PhotoIndex) > 0)
    --e.LibInfo.UseCount(cell.PhotoIndex);
  const ColorSignature& sig = e.LibInfo.Signature(photo);
  const std::array<int, 3> offset = PhotoCellOffsets(sig, cell.Signature, p.MonochromeCells);
  const std::array<int, 3> shift = EnhanceShifts(offset, p.EnhanceCurve);
  cell.ColorOffsetB = offset[0];
  cell.ColorOffsetG = offset[1];
  cell.ColorOffsetR = offset[2];
  cell.ShiftB = shift[0];
  cell.ShiftG = shift[1];
  cell.ShiftR = shift[2];
  cell.PhotoIndex = photo;
  cell.FlipV = std::uint8_t(cand.Flags & 0xFF);
  cell.FlipH = std::uint8_t((cand.Flags >> 8) & 0xFF);
  cell.MatchDiff = cand.Diff;
  // MatchDiff keeps the value from the candidate search, while this one is computed afresh for the
  // chosen flips.
  cell.FinalDiff = OrientedDifference(sig, cell.Signature, cell.FlipV, cell.FlipH, p.MonochromeCells).Diff;
  cell.AvgColorError = cand.AvgShift;
  cell.MaxColorError = cand.MaxShift;
  cell.RotationAngle = 0;
  cell.Placed = 1;
  ++e.LibInfo.UseCount(photo);
  // Runs after every field is set, as drawing reads the record, and before Commit, which copies
  // the result.
  tools_->RedrawArea(cell.Rect);
  tools_->History().Commit();

  TStatusTexts t;
  // Made after the redraw, because the text shows ErrorAfter, an error field that drawing sets.
  // Panels 0 and 1 are left unset.
  t.Panels[2] = FinalDifferenceText(cell);
  t.Panels[3] = FileNameText(e.RenderCellImgList, photo);
  return t;
}

}  // namespace zb
