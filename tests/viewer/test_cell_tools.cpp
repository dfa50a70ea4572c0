// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/cell_tools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <set>

#include "imaging/image_files.h"
#include "imaging/resample.h"
#include "library/color_index.h"
#include "library/signature.h"
#include "render/compositing.h"
#include "render/reports.h"
#include "temp_dir.h"
#include "viewer/cell_studio.h"

namespace zb {
namespace {

using testing::CellStudio;
using testing::FreshPage;
using testing::TempDir;
namespace fs = std::filesystem;

// Drives the hit test, the status texts, the cell tools and the picker against small hand-made
// layouts and against whole projects rendered into a temporary folder. In most tests a point or
// cell reference goes in, a tool or picker changes the engine's layout, and the test then compares
// cell records, use counts, canvas pixels or saved files with values worked out separately.
// Records are compared byte by byte, so a change in a field the test does not name shows up too.
// The engine is the shared state: the tools refer to it and a picker refers to its tools, so both
// must be created after it.
bool SameRecord(const TLayerCell& a, const TLayerCell& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Takes a snapshot by value, so a later edit of the library cannot alter the counts a test kept
// for comparison.
std::vector<std::int32_t> UseCounts(const TLibInfo& info) {
  std::vector<std::int32_t> v;
  for (int i = 0; i < info.PhotoCount; ++i) v.push_back(info.UseCount(i));
  return v;
}

// How many placed cells of the enabled layers show each photo.
std::vector<std::int32_t> CellsShowing(const TzbProject07& p, int photos) {
  // Recounts uses from the layout alone, which makes it an independent check on the counters that
  // the tools adjust step by step. A negative PhotoIndex means no photo and is skipped; an index
  // must stay below `photos`, as it addresses the vector directly.
  std::vector<std::int32_t> v(std::size_t(photos), 0);
  for (const TZBLayer& l : p.Layers)
    if (l.Enabled)
      for (const TLayerCell& c : l.Cells)
        if (c.Placed && c.PhotoIndex >= 0) ++v[std::size_t(c.PhotoIndex)];
  return v;
}

// Binary mode keeps every byte as stored, which the byte-offset reads and whole-file comparisons
// below depend on. A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets the rectangle and the placed mark only. Right and bottom are edges that still belong to the
// cell in the hit test, so a cell from 0 to 40 answers at 40 but not at 41.
TLayerCell CellAt(int l, int t, int r, int b, bool placed = true) {
  TLayerCell c;
  c.Rect = TRect{l, t, r, b};
  c.Placed = placed ? 1 : 0;
  return c;
}

// CellCount has to follow the vector's size, because loops over a layer use it as the bound for
// indexing Cells. Layer numbers start at 1.
void SetCells(TzbProject07& p, int layer, std::vector<TLayerCell> cells, bool enabled = true) {
  TZBLayer& l = p.Layer(layer);
  l.Cells = std::move(cells);
  l.CellCount = std::int32_t(l.Cells.size());
  l.Enabled = enabled ? 1 : 0;
}

// The hit test as defined: every containing placed cell of an enabled layer
// overwrites the result, walking layers and cells forward.
std::optional<TCellRef> PlainFindCellAt(const TzbProject07& p, int px, int py) {
  // There is no early exit: a later hit replaces an earlier one, so the highest layer wins and,
  // within it, the highest index. That simple rule is the reference for FindCellAt.
  std::optional<TCellRef> found;
  for (int k = 1; k <= kLayerCount; ++k) {
    const TZBLayer& l = p.Layer(k);
    if (!l.Enabled) continue;
    for (int i = 0; i < l.CellCount; ++i) {
      const TLayerCell& c = l.Cells[std::size_t(i)];
      if (c.Placed && c.Rect.Left <= px && px <= c.Rect.Right && c.Rect.Top <= py && py <= c.Rect.Bottom)
        found = TCellRef{k, i};
    }
  }
  return found;
}

// Small overlapping cells on layers 2 and 5 pin down the order of precedence, and layer 6 covers
// every hit point while disabled. At (40, 40) both cells of layer 2 and the first of layer 5
// contain the point, and layer 5 answers. At (61, 60) the point is one pixel beyond the last right
// edge, so nothing answers.
TEST(FindCellAt, HighestLayerAndIndexWinsWithInclusiveEdges) {
  TzbProject07 p;
  SetCells(p, 2, {CellAt(0, 0, 40, 40), CellAt(30, 30, 60, 60)});
  SetCells(p, 5, {CellAt(20, 20, 50, 50), CellAt(100, 100, 120, 120, false)});
  SetCells(p, 6, {CellAt(0, 0, 200, 200)}, false);  // a disabled layer never answers
  struct Case {
    int x, y;
    std::optional<TCellRef> want;
  } cases[] = {
      {35, 35, TCellRef{5, 0}},   // layers 2 and 5 overlap: layer 5
      {10, 10, TCellRef{2, 0}},   // only layer 2
      {40, 40, TCellRef{5, 0}},   // right and bottom edges of the layer-2 cell, inside layer 5
      {55, 55, TCellRef{2, 1}},   // the later cell of layer 2
      {60, 60, TCellRef{2, 1}},   // exactly on the right and bottom edge
      {50, 10, std::nullopt},     // outside every cell
      {110, 110, std::nullopt},   // a cell that is not placed
      {61, 60, std::nullopt},
  };
  for (const Case& c : cases) {
    // Both searches face the same expected values, so the plain one is itself verified before the
    // next test relies on it as the reference.
    EXPECT_EQ(FindCellAt(p, c.x, c.y), c.want) << c.x << "," << c.y;
    EXPECT_EQ(PlainFindCellAt(p, c.x, c.y), c.want) << c.x << "," << c.y;
  }
}

TEST(FindCellAt, BackwardWalkFindsTheCellOfThePlainWalk) {
  TzbProject07 p;
  std::uint32_t seed = 7;
  // A small generator with a fixed seed. The unsigned arithmetic wraps by definition, and the
  // shift by 8 leaves at most 24 bits, so the conversion to int cannot turn negative and the
  // remainder lies in 0 to n - 1. The shift also drops the lowest bits, which repeat quickly in a
  // generator of this kind.
  const auto next = [&](int n) { return int((seed = seed * 1103515245u + 12345u) >> 8) % n; };
  for (int k = 1; k <= kLayerCount; ++k) {
    std::vector<TLayerCell> cells;
    for (int i = 0; i < 60; ++i) {
      const int x = next(200), y = next(200);
      // The language does not fix the order in which these arguments draw their numbers, so
      // layouts may differ between compilers. The test holds either way, since both searches look
      // at the same cells. About one cell in four is left unplaced.
      cells.push_back(CellAt(x, y, x + next(50), y + next(50), next(4) != 0));
    }
    SetCells(p, k, cells, next(5) != 0);
  }
  // Cells start at 199 at the latest and are at most 49 wide or high, so they end by 248. The grid
  // runs from -2 to 253 and therefore also samples points outside all cells.
  for (int y = -2; y < 255; y += 3)
    for (int x = -2; x < 255; x += 3) ASSERT_EQ(FindCellAt(p, x, y), PlainFindCellAt(p, x, y)) << x << "," << y;
}

TEST(CellTexts, StatusAndPickerTexts) {
  TLayerCell c = CellAt(12, 345, 28, 361);
  // The final difference text is taken from ErrorAfter, not from the MatchDiff or FinalDiff fields
  // of the same record.
  c.ErrorAfter = 17;
  EXPECT_EQ(CellPositionText(c), "Cell Position: x12 y345");
  EXPECT_EQ(GoodPicCountText(-1), "Good pic count = -1");
  EXPECT_EQ(FinalDifferenceText(c), "Final Difference: 17");
  EXPECT_EQ(FileNameText({"/a/p0.jpg", "/a/p1.jpg"}, 1), "file name: /a/p1.jpg");
  EXPECT_EQ(TotalCountText(5), "Total Count =5");
  // The pairs fit a whole-number square root divided by 8, rounded down. For 6400 the root is 80
  // and the result 10; for 6399 the root is 79 and the result 9. The largest entry has root 9999,
  // which gives 1249.
  const std::pair<std::int32_t, int> diffs[] = {{6400, 10}, {6399, 9}, {0, 0}, {63, 0}, {64, 1}, {99999999, 1249}};
  for (const auto& [diff, shown] : diffs) EXPECT_EQ(ShownDifference(diff), shown) << diff;
  EXPECT_EQ(AbsoluteDifferenceText(6400), "Absolute Difference: 10");
}

TEST(CellTools, HoverMarksOnlyTheCellUnderThePoint) {
  TRenderEngine engine;
  SetCells(engine.Project, 1, {CellAt(0, 0, 10, 10), CellAt(10, 0, 20, 10)});
  // This mark was not set by the tools, so clearing it requires more than remembering the last
  // cell hovered. The point (5, 5) lies in cell 0 alone, and (50, 50) lies in no cell, which must
  // leave no mark behind.
  engine.Project.Layer(1).Cells[1].Hovered = 1;  // as a loaded layout may have it
  TCellTools tools(engine);
  tools.HoverCell(5, 5);
  EXPECT_EQ(engine.Project.Layer(1).Cells[0].Hovered, 1);
  EXPECT_EQ(engine.Project.Layer(1).Cells[1].Hovered, 0);
  tools.HoverCell(50, 50);
  EXPECT_EQ(engine.Project.Layer(1).Cells[0].Hovered, 0);
}

// One grey cell and five photos a little redder each: five candidates.
struct FivePhotos {
  // The order of these members matters: the tools are built on the engine and the picker on the
  // tools, and destruction runs the other way round, so neither outlives what it refers to.
  TempDir dir;
  TRenderEngine engine;
  TRandom random{1};
  TCellTools tools{engine};
  TCellPicker picker{tools};

  FivePhotos() {
    for (int i = 0; i < 5; ++i) {
      // Red runs through 100, 105, 110, 115 and 120 while the cell is plain 100, so the distance
      // to the cell grows with the index and the expected ranking is simply 0 to 4. The strip with
      // green 90 breaks the left-right symmetry, which lets a mirrored preview be told from an
      // unmirrored one.
      TBitmap32 photo(60, 30, Color32(100 + 5 * i, 100, 100));
      photo.FillRect(TRect{0, 0, 10, 30}, Color32(100 + 5 * i, 90, 100));  // a darker left edge
      const fs::path f = dir / (std::to_string(i) + ".bmp");
      SaveBitmap32(photo, f);
      engine.RenderCellImgList.push_back(f.string());
    }
    TIndexOptions options;
    options.Threads = 1;
    BuildIndex(engine.LibInfo, engine.RenderCellImgList, NoProgress(), options);
    TzbProject07& p = engine.Project;
    p.MosaicWidth = p.MosaicHeight = p.CellWidth = p.CellHeight = 16;
    // The preview correction reads EnhanceCurve, so the curves must be built before any preview is
    // made.
    p.BuildCurves();
    // The cell starts unplaced: it has a signature to match against but holds no photo, so the
    // first pick has no earlier use to give back.
    TLayerCell cell = CellAt(0, 0, 16, 16, false);
    cell.Signature = ComputeSignature(TBitmap32(16, 16, Color32(100, 100, 100)));
    SetCells(p, 1, {cell});
    // Equal weights over the whole mask let every part of the cell count the same in the ranking.
    engine.MaskShapes[0].fill(1.0f);
    engine.Random = &random;
    engine.MosaicCanvas.SetSize(16, 16);
  }
};

TEST(CellPicker, FiveCandidatesScrollToTwoWithAGreySlot) {
  FivePhotos f;
  ASSERT_TRUE(f.picker.OpenCell(TCellRef{1, 0}));
  ASSERT_EQ(f.picker.PickerCount, 5);
  // The scroll limit is the count less three, although slot number 3 exists as well. At the last
  // position, 2, slots 0 to 2 show candidates 2 to 4 and slot 3 has nothing to show.
  EXPECT_EQ(f.picker.ScrollMax(), 2);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(f.picker.PickerCandidates[std::size_t(c)].PhotoIndex, c);

  f.picker.PickerFirst = 2;
  TBitmap32 picture;
  std::string label;
  for (int s = 0; s < 3; ++s) {
    f.picker.SlotPreview(s, picture, label);
    EXPECT_EQ(label, AbsoluteDifferenceText(f.picker.PickerCandidates[std::size_t(2 + s)].Diff));
    EXPECT_NE(picture.Pixel(64, 10), Color32(128, 128, 128));
  }
  f.picker.SlotPreview(3, picture, label);
  EXPECT_EQ(label, "");
  EXPECT_TRUE(picture == TBitmap32(128, 128, Color32(128, 128, 128)));
  // A copy, not a reference, because the live record is compared with it after the refused pick.
  // Picking an empty slot must change no byte and must not count as an edit.
  const TLayerCell before = f.engine.Project.Layer(1).Cells[0];
  EXPECT_FALSE(f.picker.ApplySlot(3));
  EXPECT_TRUE(SameRecord(f.engine.Project.Layer(1).Cells[0], before));
  EXPECT_FALSE(f.tools.HasUnsavedEdits());

  // Slot 1 at position 2 is candidate 3.
  ASSERT_TRUE(f.picker.ApplySlot(1));
  EXPECT_EQ(f.engine.Project.Layer(1).Cells[0].PhotoIndex, 3);
  EXPECT_EQ(f.engine.Project.Layer(1).Cells[0].Placed, 1);
  EXPECT_EQ(f.engine.LibInfo.UseCount(3), 1);
  // The list stays for the next try; the use moves on.
  ASSERT_TRUE(f.picker.ApplySlot(0));
  // A second pick on the same cell gives back the use of photo 3 before or while it takes one for
  // photo 2, so the total stays at one for the single cell.
  EXPECT_EQ(f.engine.LibInfo.UseCount(3), 0);
  EXPECT_EQ(f.engine.LibInfo.UseCount(2), 1);
  EXPECT_EQ(f.picker.PickerCount, 5);
}

TEST(CellPicker, PreviewIsThePhotoCorrectedTowardTheCell) {
  FivePhotos f;
  ASSERT_TRUE(f.picker.OpenCell(TCellRef{1, 0}));
  TzbProject07& p = f.engine.Project;
  // Candidate 4 is photo 4: red 120 against the cell's 100, its edge a
  // little less green; the shift takes the curve's share of each.
  const std::array<int, 3> d = PhotoCellOffsets(f.engine.LibInfo.Signature(4),
                                                f.engine.Project.Layer(1).Cells[0].Signature, false);
  // Guards the test itself: with a red offset near zero the corrected and the uncorrected colour
  // would be almost the same, and the pixel checks would prove little.
  ASSERT_GT(d[2], 15);
  // The curve is indexed by the size of the offset, while the offset keeps its sign, so the shift
  // points the same way. Integer division drops the fraction: an offset of 20 with a curve value
  // of 128 gives 2560 / 255 = 10. Subtracting it from the photo's colour moves it toward the cell,
  // as the red offset is positive when the photo is redder.
  const auto shift = [&](int ch) { return d[std::size_t(ch)] * p.EnhanceCurve[std::size_t(std::abs(d[std::size_t(ch)]))] / 255; };
  const TColor32 light = Color32(120 - shift(2), 100 - shift(1), 100 - shift(0));
  const TColor32 dark = Color32(120 - shift(2), 90 - shift(1), 100 - shift(0));
  TBitmap32 preview;
  // Uncropped, 60 x 30 scales to 128 wide, so the 10-pixel strip covers roughly the first 21
  // columns, and column 5 falls inside it. Mirrored, it covers about the last 21, hence column
  // 122. The cropped picture is fitted as 30 x 30 and only its light column is sampled.
  struct Case {
    bool crop, flipH;
    int darkX, lightX;
  } cases[] = {{false, false, 5, 120}, {true, false, 5, 120}, {false, true, 122, 5}};
  for (const Case& c : cases) {
    p.CropCellImage = c.crop ? 1 : 0;
    // The second byte of Flags holds the horizontal flip and the low byte the vertical one, so
    // 0x100 mirrors left to right only.
    f.picker.PickerCandidates[4].Flags = c.flipH ? 0x100 : 0;
    f.picker.CandidatePreview(4, preview);
    const TSize size = FitSize(c.crop ? 30 : 60, 30, TRect{0, 0, 128, 128});
    ASSERT_EQ(preview.Width(), size.Width);
    ASSERT_EQ(preview.Height(), size.Height);
    EXPECT_EQ(preview.Pixel(c.lightX, preview.Height() / 2), light);
    if (!c.crop) {
      EXPECT_EQ(preview.Pixel(c.darkX, preview.Height() / 2), dark);
    }
  }
  // In its slot the fitted picture sits at the top, the rest stays grey.
  p.CropCellImage = 0;
  f.picker.PickerCandidates[4].Flags = 0;
  // Set directly, beyond the scroll limit of 2, so that slot 0 shows candidate 4. The fitted
  // picture is about 64 rows high: row 10 falls on it and row 100 below it.
  f.picker.PickerFirst = 4;
  std::string label;
  f.picker.SlotPreview(0, preview, label);
  EXPECT_EQ(preview.Pixel(64, 10), light);
  EXPECT_EQ(preview.Pixel(64, 100), Color32(128, 128, 128));
}

// One rendered project shared by the tests that only read it or put it back.
class RenderedCells : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the costly render is shared. Tests of this
  // suite must therefore put back any setting they alter.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    studio_ = new CellStudio(dir_->path());
    engine_ = new TRenderEngine;
    random_ = new TRandom(5);
    zb8_ = studio_->Render(*engine_, *random_);
  }
  // Users are deleted before what they use: the engine holds a pointer to the generator, and the
  // studio works inside the temporary folder, which goes last.
  static void TearDownTestSuite() {
    delete engine_;
    delete random_;
    delete studio_;
    delete dir_;
  }
  // The centre of a placed cell of `layer` that a cell of a higher layer
  // overlaps, and that cell's index.
  static std::pair<int, TCellRef> OverlappedCell(int layer) {
    // The first value returned is the cell's index within `layer`, and the reference names the
    // same cell; -1 reports that none was found. The layer above is read too, so `layer` must be
    // below the highest one. Cells that start less than 16 pixels from the left or top are passed
    // over.
    const TzbProject07& p = engine_->Project;
    const TZBLayer& l = p.Layer(layer);
    const TZBLayer& above = p.Layer(layer + 1);
    for (int i = 0; i < l.CellCount; ++i) {
      const TLayerCell& c = l.Cells[std::size_t(i)];
      if (!c.Placed || c.Rect.Left < 16 || c.Rect.Top < 16) continue;
      for (const TLayerCell& a : above.Cells)
        if (a.Placed && CellMeetsRect(a.Rect, c.Rect)) return {i, TCellRef{layer, i}};
    }
    return {-1, TCellRef{}};
  }
  static inline TempDir* dir_ = nullptr;
  static inline CellStudio* studio_ = nullptr;
  static inline TRenderEngine* engine_ = nullptr;
  static inline TRandom* random_ = nullptr;
  static inline fs::path zb8_;
};

TEST_F(RenderedCells, CellInfoTellsAboutTheCellAndChangesNothingElse) {
  TRenderEngine& e = *engine_;
  TCellTools tools(e);
  const TLayerCell& cell = e.Project.Layer(1).Cells[5];
  ASSERT_TRUE(cell.Placed);
  // A point inside layer 1 only: the top-left corner of the mosaic.
  const TLayerCell& corner = e.Project.Layer(1).Cells[0];
  ASSERT_EQ(FindCellAt(e.Project, 1, 1), (TCellRef{1, 0}));
  // `corner` refers to the live record, so the state before the click needs its own copy. Later
  // only Selected is altered in that copy, which makes the byte comparison prove that nothing else
  // in the record moved.
  TLayerCell before = corner;
  const auto uses = UseCounts(e.LibInfo);
  const TBitmap32 canvas = e.MosaicCanvas;

  const auto t = tools.ShowCellInfo(1, 1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Panels[0], "Cell Position: x0 y0");
  ASSERT_TRUE(t->Panels[1]);
  // Searching backward from position 0 can match only at the start, so this is a prefix test; the
  // count itself depends on the render.
  EXPECT_EQ(t->Panels[1]->rfind("Good pic count = ", 0), 0u);
  EXPECT_NE(*t->Panels[1], "Good pic count = -1");
  EXPECT_EQ(t->Panels[2], "Final Difference: " + std::to_string(corner.ErrorAfter));
  EXPECT_EQ(t->Panels[3], "file name: " + e.RenderCellImgList[std::size_t(corner.PhotoIndex)]);
  EXPECT_EQ(corner.Selected, 1);
  before.Selected = 1;
  EXPECT_TRUE(SameRecord(corner, before));
  EXPECT_EQ(UseCounts(e.LibInfo), uses);
  EXPECT_TRUE(e.MosaicCanvas == canvas);

  // A second click moves the selection; a click on no cell clears it.
  ASSERT_TRUE(tools.ShowCellInfo(cell.Rect.Left + 3, cell.Rect.Top + 3));
  EXPECT_EQ(corner.Selected, 0);
  EXPECT_FALSE(tools.ShowCellInfo(-50, -50));
  for (const TZBLayer& l : e.Project.Layers)
    for (const TLayerCell& c : l.Cells) EXPECT_EQ(c.Selected, 0);

  // No photo may be used again: the count reads -1.
  e.Project.LimitRepeat = 1;
  const std::int32_t keep = e.Project.MaxRepeatTimes;
  e.Project.MaxRepeatTimes = 0;
  const auto none = tools.ShowCellInfo(1, 1);
  // The limits are put back before the next ASSERT, which would leave the test at once on failure
  // and hand the altered engine to the other tests of the suite.
  e.Project.LimitRepeat = 0;
  e.Project.MaxRepeatTimes = keep;
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Panels[1], "Good pic count = -1");
}

TEST_F(RenderedCells, OpeningThePickerLeavesCellAndUseCountsAsTheyWere) {
  TRenderEngine& e = *engine_;
  TCellTools tools(e);
  TCellPicker picker(tools);
  const auto [index, ref] = OverlappedCell(1);
  ASSERT_GE(index, 0);
  const TLayerCell& cell = e.Project.Layer(1).Cells[std::size_t(index)];
  const TLayerCell before = cell;
  const auto uses = UseCounts(e.LibInfo);
  ASSERT_TRUE(picker.OpenCell(ref));
  EXPECT_TRUE(SameRecord(cell, before));
  EXPECT_EQ(UseCounts(e.LibInfo), uses);
  ASSERT_GT(picker.PickerCount, 0);
  // The project's mask weights rank the list: best first, not all alike.
  for (int c = 1; c < picker.PickerCount; ++c)
    EXPECT_LE(picker.PickerCandidates[std::size_t(c - 1)].Diff, picker.PickerCandidates[std::size_t(c)].Diff);
  // The list is sorted by rising Diff, so a last value above 0 rules out a ranking in which every
  // candidate scored zero.
  EXPECT_GT(picker.PickerCandidates[std::size_t(picker.PickerCount - 1)].Diff, 0);
  EXPECT_EQ(picker.ScrollMax(), std::max(picker.PickerCount - 3, 0));
}

// Changes and picks on a freshly rendered project.
class EditedCells : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so edits never carry over. The folder
  // is declared ahead of the studio, which is constructed from its path.
  TempDir dir;
  CellStudio studio{dir.path()};
  TRenderEngine engine;
  TRandom random{11};
};

TEST_F(EditedCells, ChangesMoveUseCountsAndMatchAFreshDraw) {
  studio.Render(engine, random);
  TCellTools tools(engine);
  TCellPicker picker(tools);
  const TzbProject07& p = engine.Project;
  // The central rule of the bookkeeping: a photo's use count equals the number of placed cells in
  // enabled layers that show it. It is checked before the edits and again after them.
  ASSERT_EQ(UseCounts(engine.LibInfo), CellsShowing(p, engine.LibInfo.PhotoCount));

  // Round cells of layer 2 changed fast by clicks until each shows another
  // photo; then picks on cells of layer 1 that layer 2 overlaps, and on
  // layer 2.
  int changed = 0;
  for (int i = 0; i < p.Layer(2).CellCount && changed < 4; i += 23) {
    const TLayerCell& c = p.Layer(2).Cells[std::size_t(i)];
    const int x = (c.Rect.Left + c.Rect.Right) / 2, y = (c.Rect.Top + c.Rect.Bottom) / 2;
    // The centre of a cell may be covered by another one, and a click there would change that
    // other cell. Only cells that answer at their own centre are used.
    if (!c.Placed || FindCellAt(p, x, y) != TCellRef{2, i}) continue;
    const int old = c.PhotoIndex;
    // A fast change may succeed and still choose the same photo, so success alone does not show a
    // change; up to ten clicks are allowed.
    for (int attempt = 0; attempt < 10 && c.PhotoIndex == old; ++attempt) ASSERT_TRUE(tools.ChangeCellFast(x, y));
    changed += c.PhotoIndex != old;
    EXPECT_EQ(c.Selected, 0);
  }
  EXPECT_EQ(changed, 4);
  std::vector<TCellRef> picks{TCellRef{2, 77}};
  for (int i = 30; i < p.Layer(1).CellCount && picks.size() < 4; i += 37)
    for (const TLayerCell& a : p.Layer(2).Cells)
      if (a.Placed && CellMeetsRect(a.Rect, p.Layer(1).Cells[std::size_t(i)].Rect)) {
        picks.push_back(TCellRef{1, i});
        break;
      }
  ASSERT_EQ(picks.size(), 4u);
  for (const TCellRef ref : picks) {
    ASSERT_TRUE(picker.OpenCell(ref));
    ASSERT_GE(picker.PickerCount, 2);
    // The last candidate is the worst match in the list. Picking it shows that the choice is taken
    // as given, not replaced by the best one.
    const auto t = picker.ApplyCandidate(picker.PickerCount - 1);
    ASSERT_TRUE(t);
    const TLayerCell& c = p.Layer(ref.Layer).Cells[std::size_t(ref.Index)];
    const MatchCandidate& cand = picker.PickerCandidates[std::size_t(picker.PickerCount - 1)];
    EXPECT_EQ(c.PhotoIndex, cand.PhotoIndex);
    EXPECT_EQ(c.MatchDiff, cand.Diff);
    EXPECT_EQ(c.FlipV, cand.Flags & 0xFF);
    EXPECT_EQ(c.FlipH, (cand.Flags >> 8) & 0xFF);
    // FinalDiff is computed again from the two signatures in the chosen orientation, so a value
    // left over from the previous photo or flip would be noticed.
    EXPECT_EQ(c.FinalDiff, OrientedDifference(engine.LibInfo.Signature(c.PhotoIndex), c.Signature, c.FlipV,
                                              c.FlipH, p.MonochromeCells)
                               .Diff);
    EXPECT_EQ(t->Panels[2], FinalDifferenceText(c));
    EXPECT_EQ(t->Panels[3], "file name: " + engine.RenderCellImgList[std::size_t(c.PhotoIndex)]);
    EXPECT_FALSE(t->Panels[0]);
  }
  EXPECT_EQ(UseCounts(engine.LibInfo), CellsShowing(p, engine.LibInfo.PhotoCount));
  // The canvas was patched cell by cell, while the fresh page is drawn from the layout in one go.
  // Equality shows that layers overlapping a changed cell were drawn again in the right order.
  EXPECT_TRUE(engine.MosaicCanvas == FreshPage(engine, 0, 0));
  EXPECT_TRUE(tools.HasUnsavedEdits());
}

TEST_F(EditedCells, AFastChangeWithoutCandidatesKeepsTheOldPhoto) {
  studio.Render(engine, random);
  TCellTools tools(engine);
  const TLayerCell& c = engine.Project.Layer(1).Cells[0];
  const TLayerCell before = c;
  const auto uses = UseCounts(engine.LibInfo);
  const TBitmap32 canvas = engine.MosaicCanvas;
  // With the limit on and zero repeats allowed, no photo qualifies. The failed change must leave
  // the record, the counts, the canvas and the unsaved state exactly as they were.
  engine.Project.LimitRepeat = 1;
  engine.Project.MaxRepeatTimes = 0;
  EXPECT_FALSE(tools.ChangeCellFast(1, 1));
  EXPECT_TRUE(SameRecord(c, before));
  EXPECT_EQ(UseCounts(engine.LibInfo), uses);
  EXPECT_TRUE(engine.MosaicCanvas == canvas);
  EXPECT_FALSE(tools.HasUnsavedEdits());
  // The cell still answers the tools.
  EXPECT_EQ(FindCellAt(engine.Project, 1, 1), (TCellRef{1, 0}));
}

TEST_F(EditedCells, PickerRefusesAListOfRebuiltLayersOrAMissingCell) {
  const fs::path zb8 = studio.Render(engine, random);
  TCellTools tools(engine);
  TCellPicker picker(tools);
  ASSERT_TRUE(picker.OpenCell(TCellRef{1, 3}));
  ASSERT_GT(picker.PickerCount, 0);
  EXPECT_TRUE(picker.Valid());

  // CellCount is one past the last index. The picker's list is still the same, so it is the cell
  // position alone that makes it invalid here, and restoring it makes the list usable again.
  const int kept = picker.PickerCell;
  picker.PickerCell = engine.Project.Layer(1).CellCount;  // outside the table
  EXPECT_FALSE(picker.Valid());
  EXPECT_FALSE(picker.ApplyCandidate(0));
  picker.PickerCell = kept;
  EXPECT_FALSE(picker.OpenCell(TCellRef{1, engine.Project.Layer(1).CellCount}));
  EXPECT_FALSE(picker.OpenCell(TCellRef{8, 0}));

  // Opening the project again rebuilds the layers: the old list is refused.
  ASSERT_TRUE(picker.OpenCell(TCellRef{1, 3}));
  ASSERT_TRUE(LoadProjectFiles(engine.Project, zb8, engine.RenderCellImgList));
  testing::RunJob(engine);
  // Cell 3 exists in the rebuilt layout too, so a range check alone would accept the old list. The
  // copy is taken after the rebuild to show that the refused pick leaves the new record alone.
  const TLayerCell before = engine.Project.Layer(1).Cells[3];
  EXPECT_FALSE(picker.Valid());
  EXPECT_FALSE(picker.ApplyCandidate(0));
  EXPECT_TRUE(SameRecord(engine.Project.Layer(1).Cells[3], before));
}

TEST_F(EditedCells, SavedEditsComeBackWhenTheProjectIsOpenedAgain) {
  const fs::path zb8 = studio.Render(engine, random);
  const fs::path folder = zb8.parent_path();
  TCellTools tools(engine);
  TCellPicker picker(tools);
  const TzbProject07& p = engine.Project;
  const TLayerCell& c = p.Layer(1).Cells[0];
  const int old = c.PhotoIndex;
  for (int attempt = 0; attempt < 20 && c.PhotoIndex == old; ++attempt) ASSERT_TRUE(tools.ChangeCellFast(1, 1));
  ASSERT_NE(c.PhotoIndex, old);
  ASSERT_TRUE(picker.OpenCell(TCellRef{2, 50}));
  ASSERT_TRUE(picker.ApplyCandidate(picker.PickerCount - 1));
  // Copies of the edited records, taken before saving, since the reopened engine is compared with
  // what was edited and not with the file.
  const TLayerCell edited1 = c, edited2 = p.Layer(2).Cells[50];
  const auto uses = UseCounts(engine.LibInfo);
  ASSERT_TRUE(tools.HasUnsavedEdits());
  tools.SaveProject();
  EXPECT_FALSE(tools.HasUnsavedEdits());

  TRenderEngine reopened;
  TRandom random2(3);
  CellStudio::Open(reopened, random2, zb8, studio.dir / "masks");
  const TLayerCell& r1 = reopened.Project.Layer(1).Cells[0];
  const TLayerCell& r2 = reopened.Project.Layer(2).Cells[50];
  EXPECT_EQ(r1.PhotoIndex, edited1.PhotoIndex);
  EXPECT_EQ(r1.ErrorAfter, edited1.ErrorAfter);
  EXPECT_EQ(r2.PhotoIndex, edited2.PhotoIndex);
  EXPECT_EQ(r2.FlipH, edited2.FlipH);
  // The reopened engine has its own library and generator, so matching counts and pixels must come
  // from the saved project, not from shared memory.
  EXPECT_EQ(UseCounts(reopened.LibInfo), uses);
  EXPECT_TRUE(reopened.MosaicCanvas == engine.MosaicCanvas);
  // The reports describe the saved layout: the same files the render's
  // reports make of the layout as it is read back.
  const fs::path fresh = studio.dir / "fresh-reports";
  fs::create_directories(fresh);
  WriteRenderReports(reopened.Project, reopened.LibInfo, reopened.RenderCellImgList, fresh);
  for (const char* report : {"PositionTable.txt", "FileUsageCounter.txt", "FinalDiff.txt", "stat.bmp", "TilePlan.txt"})
    EXPECT_EQ(ReadAll(folder / report), ReadAll(fresh / report)) << report;
  // The saved picture keeps its print resolution.
  const std::string bmp = ReadAll(folder / "output.bmp");
  std::int32_t ppm = 0;
  // In the standard BMP header the horizontal pixels per metre are a 32-bit value at offset 38 and
  // the vertical ones follow at 42. Copying the bytes avoids a read through a misaligned pointer;
  // the stored order is little-endian.
  std::memcpy(&ppm, bmp.data() + 38, 4);
  EXPECT_EQ(ppm, PixelsPerMetre(150));

  // The tools on the opened project match with its mask weights.
  TCellTools tools2(reopened);
  TCellPicker picker2(tools2);
  ASSERT_TRUE(picker2.OpenCell(TCellRef{2, 50}));
  ASSERT_GT(picker2.PickerCount, 1);
  EXPECT_GT(picker2.PickerCandidates[std::size_t(picker2.PickerCount - 1)].Diff, 0);
}

TEST_F(EditedCells, SaveRewritesOnlyThePagesTheChangedCellsTouch) {
  studio.Render(engine, random, 160, 120);  // 2 x 2 pages
  const fs::path folder = engine.Project.Projectpath;
  // The canvas holds the whole mosaic.
  ASSERT_EQ(engine.MosaicCanvas.Width(), 320);
  ASSERT_EQ(engine.MosaicCanvas.Height(), 240);
  TCellTools tools(engine);
  std::map<std::string, std::string> before;
  for (const char* f : {"output_x0y0.bmp", "output_x1y0.bmp", "output_x0y1.bmp", "output_x1y1.bmp"})
    before[f] = ReadAll(folder / f);
  // A cell inside page x1y1 only, given another photo.
  const TzbProject07& p = engine.Project;
  TCellPicker picker(tools);
  bool done = false;
  for (int i = 0; i < p.Layer(2).CellCount && !done; ++i) {
    const TLayerCell& c = p.Layer(2).Cells[std::size_t(i)];
    // Page x1y1 begins at (160, 120), so these limits keep the cell at least 40 columns and 30
    // rows inside it and no neighbouring page can be involved.
    if (c.Rect.Left < 200 || c.Rect.Top < 150 || c.Rect.Right > 300 || c.Rect.Bottom > 220) continue;
    ASSERT_TRUE(picker.Open(c.Rect.Left + 8, c.Rect.Top + 8));
    // A candidate showing the same photo might leave the pixels as they are, so the first one with
    // a different photo is taken; otherwise the page file could rightly come out unchanged.
    for (int k = 0; k < picker.PickerCount && !done; ++k)
      if (picker.PickerCandidates[std::size_t(k)].PhotoIndex != c.PhotoIndex) done = bool(picker.ApplyCandidate(k));
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(tools.TouchedPages(), (std::vector<std::pair<int, int>>{{1, 1}}));
  tools.SaveProject();
  EXPECT_EQ(ReadAll(folder / "output_x0y0.bmp"), before["output_x0y0.bmp"]);
  EXPECT_EQ(ReadAll(folder / "output_x1y0.bmp"), before["output_x1y0.bmp"]);
  EXPECT_EQ(ReadAll(folder / "output_x0y1.bmp"), before["output_x0y1.bmp"]);
  EXPECT_NE(ReadAll(folder / "output_x1y1.bmp"), before["output_x1y1.bmp"]);
  TBitmap32 page;
  LoadImageFile32(page, folder / "output_x1y1.bmp");
  EXPECT_TRUE(page == FreshPage(engine, 1, 1));
  const std::string bmp = ReadAll(folder / "output_x1y1.bmp");
  std::int32_t ppm = 0;
  std::memcpy(&ppm, bmp.data() + 42, 4);
  EXPECT_EQ(ppm, PixelsPerMetre(150));

  // A cell across the border of the two upper pages touches both; a page
  // file that is missing is drawn whole.
  const auto across = FindCellAt(p, 160, 110);
  ASSERT_TRUE(across);
  const TRect& r = p.Layer(across->Layer).Cells[std::size_t(across->Index)].Rect;
  // These checks confirm that the cell really spans the border at column 160 and stays above row
  // 120. Without them the expected pair of pages would rest on an accident of the layout.
  ASSERT_LT(r.Left, 160);
  ASSERT_GT(r.Right, 160);
  ASSERT_LE(r.Bottom, 120);
  ASSERT_TRUE(picker.OpenCell(*across));
  ASSERT_TRUE(picker.ApplyCandidate(picker.PickerCount - 1));
  // Page (1, 1) is no longer listed: saving emptied the set, and only the new edit counts.
  EXPECT_EQ(tools.TouchedPages(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
  // With the file gone there is no old picture to patch, so the save has to produce all of page
  // x0y0, including the parts the changed cell does not reach.
  fs::remove(folder / "output_x0y0.bmp");
  tools.SaveProject();
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) {
      page = TBitmap32();
      LoadImageFile32(page, folder / ("output_x" + std::to_string(x) + "y" + std::to_string(y) + ".bmp"));
      EXPECT_TRUE(page == FreshPage(engine, x, y)) << x << "," << y;
      // The canvas shows the same mosaic as the pages.
      TBitmap32 part(160, 120);
      part.Draw(TRect{0, 0, 160, 120}, TRect{x * 160, y * 120, x * 160 + 160, y * 120 + 120}, engine.MosaicCanvas);
      EXPECT_TRUE(part == page) << x << "," << y;
      // Only the last page, in the last column and the last row, carries
      // the print resolution; x1y0 (last column) was just rewritten.
      const std::string bmp = ReadAll(folder / ("output_x" + std::to_string(x) + "y" + std::to_string(y) + ".bmp"));
      std::int32_t ppmX = -1, ppmY = -1;
      std::memcpy(&ppmX, bmp.data() + 38, 4);
      std::memcpy(&ppmY, bmp.data() + 42, 4);
      const std::int32_t expected = x == 1 && y == 1 ? PixelsPerMetre(150) : 0;
      EXPECT_EQ(ppmX, expected) << x << "," << y;
      EXPECT_EQ(ppmY, expected) << x << "," << y;
    }
}

// The tools keep their matcher from click to click: every answer equals a
// search with a fresh matcher of the plain definitions, also after a
// photo's signature changed in place, a photo went unreadable or another
// generator took over.
TEST(CellToolsMatcher, KeptMatcherAnswersAsAFreshPlainSearch) {
  TempDir dirs[2];
  std::vector<std::unique_ptr<CellStudio>> studios;
  TRenderEngine engines[2];
  // Both engines start from equal seeds and later switch to a second equal pair, so any difference
  // between them comes from the matcher and not from the generators.
  TRandom randoms[2] = {TRandom(3), TRandom(3)}, others[2] = {TRandom(8), TRandom(8)};
  std::vector<std::unique_ptr<TCellTools>> tools;
  for (int k = 0; k < 2; ++k) {
    studios.push_back(std::make_unique<CellStudio>(dirs[k].path()));
    studios.back()->Render(engines[k], randoms[k]);
    tools.push_back(std::make_unique<TCellTools>(engines[k]));
  }
  tools[1]->Plain = true;
  TCellPicker pickers[2] = {TCellPicker(*tools[0]), TCellPicker(*tools[1])};
  const TzbProject07& p = engines[0].Project;
  enum Change { kNone, kSignature, kUnreadable, kGenerator };
  // The plain rounds between the changes show that the kept matcher also stays right on the clicks
  // after an upset. A change is made once, at the first click of its round, and both engines
  // receive it so that they stay comparable.
  for (const Change change : {kNone, kNone, kSignature, kNone, kUnreadable, kGenerator, kNone}) {
    for (int click = 0; click < 6; ++click) {
      const int x = (click * 97 + 13) % p.MosaicWidth, y = (click * 61 + 29) % p.MosaicHeight;
      const auto at = FindCellAt(p, x, y);
      if (!at) continue;
      for (int k = 0; k < 2; ++k) {
        TRenderEngine& e = engines[k];
        if (change == kSignature && click == 0) {
          // Photo 7 now fits the cell exactly: a kept list would miss it.
          e.LibInfo.Records[7].Signature = e.Project.Layer(at->Layer).Cells[std::size_t(at->Index)].Signature;
        } else if (change == kUnreadable && click == 0) {
          MarkUnreadable(e.LibInfo, 7);
        } else if (change == kGenerator && click == 0) {
          e.Random = &others[k];
        }
      }
      std::optional<TStatusTexts> info[2];
      bool changed[2];
      for (int k = 0; k < 2; ++k) {
        // Both engines run the same calls in the same order. A fast change may draw random numbers
        // and alters the layout, so a different order on one side would make the later answers
        // differ for no real reason.
        info[k] = tools[k]->ShowCellInfo(x, y);
        changed[k] = tools[k]->ChangeCellFast(x, y);
        ASSERT_TRUE(pickers[k].OpenCell(*at));
      }
      ASSERT_TRUE(info[0] && info[1]);
      EXPECT_EQ(info[0]->Panels[1], info[1]->Panels[1]) << x << "," << y;
      EXPECT_EQ(changed[0], changed[1]);
      EXPECT_EQ(pickers[0].PickerCount, pickers[1].PickerCount);
      EXPECT_EQ(pickers[0].PickerCandidates, pickers[1].PickerCandidates) << x << "," << y;
      if (change == kSignature && click == 0) {
        // Photo 7 carries the cell's own signature at this point, so it must lead the list. This
        // fails if the matcher still ranks by the signature it saw before the change.
        EXPECT_EQ(pickers[0].PickerCandidates[0].PhotoIndex, 7);
      }
      EXPECT_TRUE(SameRecord(engines[0].Project.Layer(at->Layer).Cells[std::size_t(at->Index)],
                             engines[1].Project.Layer(at->Layer).Cells[std::size_t(at->Index)]));
      EXPECT_EQ(UseCounts(engines[0].LibInfo), UseCounts(engines[1].LibInfo));
      // Equal seeds after each click show that the kept matcher also consumed the generator just
      // as the plain search did; otherwise the two would drift apart on a later click.
      EXPECT_EQ(engines[0].Random->SeedValue(), engines[1].Random->SeedValue());
    }
  }
  EXPECT_TRUE(engines[0].MosaicCanvas == engines[1].MosaicCanvas);
}

// Photos deleted after the render: the reopened project never offers them,
// and a cell whose own photo is gone says so.
TEST_F(EditedCells, PhotosGoneSinceTheRenderAreNeverCandidates) {
  const fs::path zb8 = studio.Render(engine, random);
  int x = engine.Project.MosaicWidth / 2, y = engine.Project.MosaicHeight / 2;
  const auto at = FindCellAt(engine.Project, x, y);
  ASSERT_TRUE(at);
  const int gone = engine.Project.Layer(at->Layer).Cells[std::size_t(at->Index)].PhotoIndex;
  ASSERT_GE(gone, 0);
  // The set joins the photo of the chosen cell with the even indexes from 0 to 34. If that photo
  // is even itself it is held once, so no file is removed twice.
  std::set<int> removed = {gone};
  for (int i = 0; i < 36; i += 2) removed.insert(i);
  for (int i : removed) fs::remove(engine.RenderCellImgList[std::size_t(i)]);

  TRenderEngine reopened;
  TRandom random2(5);
  CellStudio::Open(reopened, random2, zb8, studio.dir / "masks");
  for (int i : removed) EXPECT_FALSE(reopened.LibInfo.Usable(i)) << i;
  // A cell that showed a photo now gone is drawn empty.
  const TLayerCell& cell = reopened.Project.Layer(at->Layer).Cells[std::size_t(at->Index)];
  EXPECT_FALSE(cell.Placed);
  TCellTools tools(reopened);
  // Clicks never bring a gone photo back.
  std::optional<TCellRef> other;
  // Searches for a point inside the mosaic where some cell answers. The centre of one cell may
  // belong to another lying over it, so the reference kept is the one from the hit test, together
  // with the point that gave it.
  int cx = 0, cy = 0;
  for (int k = 1; k <= kLayerCount && !other; ++k)
    for (const TLayerCell& c : reopened.Project.Layer(k).Cells) {
      if (!c.Placed || c.Rect.Left < 0 || c.Rect.Top < 0) continue;
      cx = (c.Rect.Left + c.Rect.Right) / 2, cy = (c.Rect.Top + c.Rect.Bottom) / 2;
      if (cx < reopened.Project.MosaicWidth && cy < reopened.Project.MosaicHeight &&
          (other = FindCellAt(reopened.Project, cx, cy)))
        break;
    }
  ASSERT_TRUE(other);
  x = cx, y = cy;
  const TLayerCell& shown = reopened.Project.Layer(other->Layer).Cells[std::size_t(other->Index)];
  for (int click = 0; click < 30; ++click) {
    // The result is ignored because a click without a suitable photo may be refused. What counts
    // is that `shown`, a reference to the live record, never shows a removed photo.
    tools.ChangeCellFast(x, y);
    EXPECT_EQ(removed.count(shown.PhotoIndex), 0u) << shown.PhotoIndex;
  }
  // A photo deleted while the project is open: the cell says so, and it is
  // never chosen again.
  const int later = shown.PhotoIndex;
  fs::remove(reopened.RenderCellImgList[std::size_t(later)]);
  const auto texts = tools.ShowCellInfo(x, y);
  ASSERT_TRUE(texts && texts->Panels[3]);
  EXPECT_NE(texts->Panels[3]->find("the photo is missing"), std::string::npos) << *texts->Panels[3];
  // The later photo joins the removed ones only now, since until its deletion the earlier clicks
  // were free to choose it. Fast changes and the picker's list are both held to the enlarged set.
  removed.insert(later);
  for (int click = 0; click < 10; ++click) {
    tools.ChangeCellFast(x, y);
    EXPECT_EQ(removed.count(shown.PhotoIndex), 0u) << shown.PhotoIndex;
  }
  TCellPicker picker(tools);
  ASSERT_TRUE(picker.OpenCell(*other));
  ASSERT_GT(picker.PickerCount, 0);
  for (int k = 0; k < picker.PickerCount; ++k)
    EXPECT_EQ(removed.count(picker.PickerCandidates[std::size_t(k)].PhotoIndex), 0u);
}

}  // namespace
}  // namespace zb
