// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/cell_history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "temp_dir.h"
#include "viewer/cell_studio.h"
#include "viewer/cell_tools.h"

namespace zb {
namespace {

using testing::CellStudio;
using testing::FreshPage;
using testing::ReadFileText;
using testing::TempDir;
namespace fs = std::filesystem;

// Everything a change may touch: every cell record byte, every use count and
// every canvas pixel.
struct TState {
  std::vector<std::vector<TLayerCell>> cells;
  std::vector<std::int32_t> uses;
  TBitmap32 canvas;

  explicit TState(const TRenderEngine& e) : canvas(e.MosaicCanvas) {
    for (const TZBLayer& l : e.Project.Layers) cells.push_back(l.Cells);
    for (int i = 0; i < e.LibInfo.PhotoCount; ++i) uses.push_back(e.LibInfo.UseCount(i));
  }
  bool operator==(const TState& o) const {
    if (cells.size() != o.cells.size() || uses != o.uses || !(canvas == o.canvas)) return false;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (cells[k].size() != o.cells[k].size()) return false;
      if (!cells[k].empty() &&
          std::memcmp(cells[k].data(), o.cells[k].data(), cells[k].size() * sizeof(TLayerCell)) != 0)
        return false;
    }
    return true;
  }
};

const char* const kSavedFiles[] = {"project.LYS",     "LibInfo.cls",     "output_x0y0.bmp",
                                   "output_x1y0.bmp", "output_x0y1.bmp", "output_x1y1.bmp"};

std::map<std::string, std::string> SavedFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const char* f : kSavedFiles) files[f] = ReadFileText(folder / f);
  return files;
}

// Fast changes and picker choices on a mosaic of 2 x 2 pages, taken back one
// by one and made again: every state comes back exactly, and what is saved
// is what is shown.
TEST(CellHistory, UndoAndRedoRestoreEveryFieldAndPixel) {
  TempDir dir;
  CellStudio studio(dir.path());
  TRenderEngine engine;
  TRandom random(5);
  const fs::path folder = studio.Render(engine, random, 160, 120).parent_path();
  const auto original = SavedFiles(folder);
  TCellTools tools(engine);
  TCellPicker picker(tools);
  EXPECT_FALSE(tools.CanUndo());
  EXPECT_FALSE(tools.CanRedo());

  std::vector<TState> states{TState(engine)};
  // Inside page (0, 0), across the corner of all four pages, inside (1, 1).
  for (auto [x, y] : {std::pair{40, 40}, std::pair{160, 120}, std::pair{250, 200}}) {
    ASSERT_TRUE(tools.ChangeCellFast(x, y));
    states.emplace_back(engine);
  }
  ASSERT_TRUE(picker.Open(100, 180));
  ASSERT_GE(picker.PickerCount, 2);
  ASSERT_TRUE(picker.ApplyCandidate(picker.PickerCount - 1));
  states.emplace_back(engine);
  EXPECT_EQ(tools.History().Steps(), 4u);
  EXPECT_TRUE(tools.HasUnsavedEdits());

  // Back to the start, one step at a time.
  for (std::size_t i = states.size() - 1; i-- > 0;) {
    const std::optional<TRect> area = tools.Undo();
    ASSERT_TRUE(area);
    EXPECT_FALSE(area->IsEmpty());
    EXPECT_TRUE(TState(engine) == states[i]) << "after undo to " << i;
  }
  EXPECT_FALSE(tools.CanUndo());
  EXPECT_FALSE(tools.Undo());
  EXPECT_FALSE(tools.HasUnsavedEdits());  // all of it undone: as saved
  // And forward again.
  for (std::size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(tools.Redo());
    EXPECT_TRUE(TState(engine) == states[i]) << "after redo to " << i;
  }
  EXPECT_FALSE(tools.CanRedo());

  // Saved: the pages are what the canvas shows.
  tools.SaveProject();
  EXPECT_FALSE(tools.HasUnsavedEdits());
  for (int px = 0; px < 2; ++px)
    for (int py = 0; py < 2; ++py) {
      TBitmap32 page;
      LoadImageFile32(page, folder / ("output_x" + std::to_string(px) + "y" + std::to_string(py) + ".bmp"));
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
          ASSERT_EQ(page.Pixel(x, y) | 0xFF000000u, engine.MosaicCanvas.Pixel(px * 160 + x, py * 120 + y) | 0xFF000000u);
    }
  // Undone and saved again: the files are the ones the render wrote.
  while (tools.Undo()) {
  }
  EXPECT_TRUE(tools.HasUnsavedEdits());
  tools.SaveProject();
  EXPECT_EQ(SavedFiles(folder), original);
  EXPECT_TRUE(TState(engine) == states[0]);

  // A new change drops the steps that could be made again.
  ASSERT_TRUE(tools.Redo());
  ASSERT_TRUE(tools.Undo());
  ASSERT_TRUE(tools.ChangeCellFast(40, 40));
  EXPECT_FALSE(tools.CanRedo());
  EXPECT_TRUE(tools.CanUndo());
  EXPECT_TRUE(tools.HasUnsavedEdits());

  // A new job rebuilds the layers: nothing of the old layout can be undone.
  testing::RunJob(engine);
  EXPECT_FALSE(tools.CanUndo());
  EXPECT_FALSE(tools.Undo());
}

// The save point survives undo and redo: saved in the middle, undone and
// redone back to it, nothing is unsaved; a change on another branch makes
// the saved state unreachable.
TEST(CellHistory, TheSavedPointIsTracked) {
  TempDir dir;
  CellStudio studio(dir.path());
  TRenderEngine engine;
  TRandom random(9);
  studio.Render(engine, random);
  TCellTools tools(engine);
  ASSERT_TRUE(tools.ChangeCellFast(40, 40));
  ASSERT_TRUE(tools.ChangeCellFast(200, 100));
  tools.SaveProject();
  EXPECT_FALSE(tools.HasUnsavedEdits());
  ASSERT_TRUE(tools.Undo());
  EXPECT_TRUE(tools.HasUnsavedEdits());
  ASSERT_TRUE(tools.Redo());
  EXPECT_FALSE(tools.HasUnsavedEdits());
  ASSERT_TRUE(tools.Undo());
  ASSERT_TRUE(tools.ChangeCellFast(300, 20));
  EXPECT_TRUE(tools.HasUnsavedEdits());
  ASSERT_TRUE(tools.Undo());
  EXPECT_TRUE(tools.HasUnsavedEdits());  // the saved state is gone with its branch

  // While a job runs nothing is undone.
  engine.Running = true;
  EXPECT_FALSE(tools.CanUndo());
  EXPECT_FALSE(tools.Undo());
  engine.Running = false;
  EXPECT_TRUE(tools.CanUndo());
  // The view learns of every area drawn again.
  tools.TakeChangedAreas();
  const auto area = tools.Undo();
  ASSERT_TRUE(area);
  EXPECT_EQ(tools.TakeChangedAreas(), (std::vector<TRect>{*area}));
  EXPECT_TRUE(tools.TakeChangedAreas().empty());
}

}  // namespace
}  // namespace zb
