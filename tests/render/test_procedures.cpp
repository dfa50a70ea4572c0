#include <gtest/gtest.h>

#include "render/procedures.h"

namespace zb {
namespace {

struct LogRecorder : TProgress {
  std::vector<std::string> lines;
  std::vector<int> percents;
  void Log(const std::string& l) override { lines.push_back(l); }
  void Progress(int p) override { percents.push_back(p); }
};

ColorSignature Flat(int v) {
  ColorSignature s;
  for (int i = 1; i < kSignatureSize; ++i) s[i] = PackColor(v, v, v, v);
  return s;
}

// One enabled layer of `cells` cells over a grey main image, `photos` grey photos.
struct Scene {
  TzbProject07 project;
  TLibInfo info;
  TMaskShapes shapes{};
  TRandom random{99};
  TBitmap32 main{64, 64, Color32(120, 120, 120)};
  Scene(int cells, int photos) {
    project.BuildCurves();
    project.MosaicWidth = 48 * cells;
    project.MosaicHeight = 48;
    TZBLayer& l = project.Layer(1);
    l.Enabled = 1;
    l.CellCount = cells;
    l.Cells.resize(std::size_t(cells));
    for (int i = 0; i < cells; ++i) {
      l.Cells[std::size_t(i)].Rect = TRect{48 * i, 0, 48 * i + 48, 48};
      l.Cells[std::size_t(i)].Signature = Flat(120);
      l.Cells[std::size_t(i)].Priority = 1;
    }
    info.PhotoCount = photos;
    info.Records.resize(std::size_t(photos));
    for (int p = 0; p < photos; ++p) info.Records[std::size_t(p)].Signature = Flat(p % 256);
    project.MaxSingleColorDiff = 255;
    project.MaxAvgColorDiff = 255;
    project.MaxShapeDiff = 255;
  }
  int Uses() const {
    int n = 0;
    for (int p = 0; p < info.PhotoCount; ++p) n += info.UseCount(p);
    return n;
  }
};

TEST(Procedures, RenderLayersFillsEveryCellAndLogs) {
  Scene s(30, 10);
  TMatcher m(s.project, s.info, s.shapes, s.random);
  LogRecorder log;
  RenderLayers(m, s.project, s.info, s.main, log);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Active Layers count:1", "Init Layers .............Done",
                                                 "1st Render Procedure. (CycleLib) ",
                                                 "2nd Render Procedure. (CycleTile) ",
                                                 "Render Layers .............Done"}));
  EXPECT_EQ(m.PlacedCells(), 30);
  EXPECT_EQ(s.Uses(), 30);
  ASSERT_EQ(log.percents.size(), 30u);  // CycleLib made no pass: limit off
  EXPECT_EQ(log.percents.back(), 100);
}

TEST(Procedures, CycleLibPasses) {
  struct Case {
    int photos, cells, minTimes;
    bool limit;
    int placedByCycleLib;
  } cases[] = {
      {30, 100, 1, true, 30},   // one pass, CycleTile does the other 70
      {30, 20, 1, true, 0},     // 20 div 30 = 0 passes
      {10, 25, 3, true, 20},    // 25 div 10 = 2 passes
      {10, 25, 1, false, 0},    // no limit, no pass
      {0, 5, 2, true, 0},       // no photos
  };
  for (const Case& c : cases) {
    Scene s(c.cells, c.photos);
    s.project.LimitRepeat = c.limit;
    s.project.MinRepeatTimes = c.minTimes;
    TMatcher m(s.project, s.info, s.shapes, s.random);
    LogRecorder log;
    CycleLib(m, s.project, s.info, s.main, log);
    EXPECT_EQ(m.PlacedCells(), c.placedByCycleLib) << c.photos << "/" << c.cells;
    EXPECT_EQ(int(log.percents.size()), c.placedByCycleLib);
    if (c.placedByCycleLib == 30) {  // every photo exactly once
      for (int p = 0; p < c.photos; ++p) EXPECT_EQ(s.info.UseCount(p), 1);
      LogRecorder tile;
      CycleTile(m, tile);
      EXPECT_EQ(m.PlacedCells(), c.cells);
      ASSERT_EQ(tile.percents.size(), 70u);  // progress runs over the 70 cells left
      EXPECT_EQ(tile.percents.front(), 1);
      EXPECT_EQ(tile.percents.back(), 100);
    }
  }
}

TEST(Procedures, CycleTileLeavesCellsWithoutCandidatesEmpty) {
  Scene s(6, 2);
  s.project.LimitRepeat = 1;
  s.project.MaxRepeatTimes = 2;  // two photos, two uses each: four cells
  TMatcher m(s.project, s.info, s.shapes, s.random);
  LogRecorder log;
  CycleTile(m, log);
  EXPECT_EQ(m.PlacedCells(), 4);
  EXPECT_EQ(s.info.UseCount(0), 2);
  EXPECT_EQ(s.info.UseCount(1), 2);
  EXPECT_EQ(log.percents.size(), 6u);
}

TEST(Procedures, SameSeedSameLayout) {
  const auto run = [](std::uint32_t seed) {
    Scene s(40, 25);
    s.random.Seed(seed);
    s.project.RandomLevel = 5;
    TMatcher m(s.project, s.info, s.shapes, s.random);
    LogRecorder log;
    RenderLayers(m, s.project, s.info, s.main, log);
    std::vector<int> photos;
    for (const TLayerCell& c : s.project.Layer(1).Cells) photos.push_back(c.PhotoIndex);
    return photos;
  };
  EXPECT_EQ(run(5), run(5));
  EXPECT_NE(run(5), run(6));
}

}  // namespace
}  // namespace zb

namespace zb {
namespace {

// CycleTile as a plain walk over every cell for each pick, to compare with
// the open-cell list of the real one.
void PlainCycleTile(TMatcher& m) {
  const std::int64_t total = m.TotalCells();
  const std::int64_t n = m.OpenCells();
  for (std::int64_t attempt = 0; attempt < n; ++attempt) {
    const std::int64_t r = m.Random().Random(std::uint32_t(m.OpenCells()));
    std::int64_t seen = 0;
    for (std::int64_t g = 0; g < total; ++g) {
      const TCellRef ref = m.CellAt(g);
      const TLayerCell& c = m.Cell(ref);
      if (c.Placed || c.Priority != 1) continue;
      if (seen++ == r) {
        m.AssignCellPhoto(ref.Layer, ref.Index);
        break;
      }
    }
  }
}

TEST(Procedures, CycleTileEqualsThePlainWalk) {
  const auto layout = [](bool plain) {
    Scene s(60, 7);
    s.project.LimitRepeat = 1;
    s.project.MaxRepeatTimes = 8;  // some cells stay empty and are drawn again
    s.project.RandomLevel = 3;
    s.project.Layer(1).Cells[5].Placed = 1;
    s.project.Layer(1).Cells[5].PhotoIndex = 2;
    TMatcher m(s.project, s.info, s.shapes, s.random);
    LogRecorder log;
    if (plain)
      PlainCycleTile(m);
    else
      CycleTile(m, log);
    std::vector<int> photos;
    for (const TLayerCell& c : s.project.Layer(1).Cells) photos.push_back(c.PhotoIndex);
    return photos;
  };
  EXPECT_EQ(layout(false), layout(true));
}

}  // namespace
}  // namespace zb
