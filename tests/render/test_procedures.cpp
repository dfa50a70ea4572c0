// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "../imaging/random_bitmap.h"
#include "foundation/parallel.h"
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
// the open-cell list of the real one. Returns how many attempts found no
// photo while a later attempt still placed one.
int PlainCycleTile(TMatcher& m) {
  const std::int64_t total = m.TotalCells();
  const std::int64_t n = m.OpenCells();
  int failed = 0, failedBeforeAPlacement = 0;
  for (std::int64_t attempt = 0; attempt < n; ++attempt) {
    const std::int64_t r = m.Random().Random(std::uint32_t(m.OpenCells()));
    std::int64_t seen = 0;
    for (std::int64_t g = 0; g < total; ++g) {
      const TCellRef ref = m.CellAt(g);
      const TLayerCell& c = m.Cell(ref);
      if (c.Placed || c.Priority != 1) continue;
      if (seen++ == r) {
        m.AssignCellPhoto(ref.Layer, ref.Index);
        if (!c.Placed)
          ++failed;
        else
          failedBeforeAPlacement = failed;
        break;
      }
    }
  }
  return failedBeforeAPlacement;
}

// The generator's sequence, which every seeded mosaic follows: the high
// bits of seed x n, not the seed modulo n.
TEST(Procedures, TheSeededGeneratorDrawsItsKnownSequence) {
  TRandom random(1);
  EXPECT_EQ(random.Random(1000), 31u);
  EXPECT_EQ(random.Random(7), 6u);
  EXPECT_EQ(random.Random(std::uint32_t(1) << 31), 435039310u);
  EXPECT_EQ(random.Random(100), 27u);
  EXPECT_EQ(random.Random(0), 0u);
}

TEST(Procedures, CycleTileEqualsThePlainWalk) {
  enum Kind { kUseLimit, kNeighbours };
  for (const Kind kind : {kUseLimit, kNeighbours}) {
    SCOPED_TRACE(kind == kUseLimit ? "use limit" : "neighbours");
    const auto layout = [kind](bool plain, int* failedEarly) {
      Scene s(60, 7);
      s.project.RandomLevel = 3;
      if (kind == kUseLimit) {
        s.project.LimitRepeat = 1;
        s.project.MaxRepeatTimes = 8;  // some cells stay empty and are drawn again
        s.project.Layer(1).Cells[5].Placed = 1;
        s.project.Layer(1).Cells[5].PhotoIndex = 2;
      } else {
        // Two photos kept one cell apart: a cell between the two photos
        // finds no candidate while cells elsewhere still take one, and stays
        // open for later attempts.
        s.info.PhotoCount = 2;
        s.info.Records.resize(2);
        s.project.MinRepeatRadius = 1;
        // Cells of a loaded project.LYS whose order class is not 1 are never
        // open.
        s.project.Layer(1).Cells[7].Priority = 0;
        s.project.Layer(1).Cells[20].Priority = 2;
      }
      TMatcher m(s.project, s.info, s.shapes, s.random);
      LogRecorder log;
      if (plain)
        *failedEarly = PlainCycleTile(m);
      else
        CycleTile(m, log);
      std::vector<int> photos;
      for (const TLayerCell& c : s.project.Layer(1).Cells) photos.push_back(c.PhotoIndex);
      if (kind == kNeighbours) {
        EXPECT_EQ(s.project.Layer(1).Cells[7].Placed, 0);
        EXPECT_EQ(s.project.Layer(1).Cells[20].Placed, 0);
        if (!plain) {
          EXPECT_EQ(log.percents.size(), 58u);  // an attempt per open cell
        }
      }
      return photos;
    };
    int failedEarly = 0;
    EXPECT_EQ(layout(false, nullptr), layout(true, &failedEarly));
    if (kind == kNeighbours) {
      EXPECT_GT(failedEarly, 0);
    }
  }
}

}  // namespace
}  // namespace zb

namespace zb {
namespace {

// A signature near a random colour, its blocks scattered around it.
ColorSignature RandomSignature(std::mt19937& rng) {
  const auto pack = [](int r, int g, int b) {
    r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255);
    return PackColor(int(0.299 * r + 0.587 * g + 0.114 * b), r, g, b);
  };
  const int r = int(rng() % 256), g = int(rng() % 256), b = int(rng() % 256);
  ColorSignature s;
  s[1] = pack(r, g, b);
  for (int i = 2; i < kSignatureSize; ++i)
    s[i] = pack(r + int(rng() % 81) - 40, g + int(rng() % 81) - 40, b + int(rng() % 81) - 40);
  return s;
}

// A library as photographs make one: crops of a few pictures, many of them
// of one flat sky or wall (equal signatures), near-duplicates (a burst: the
// same blocks a level apart), and photos repeated as when two overlapping
// libraries are ticked together. Differences from a cell tie often, at the
// hundredth place too.
std::vector<ColorSignature> PhotoLikeLibrary(std::mt19937& rng, int count) {
  std::vector<ColorSignature> photos;
  std::vector<ColorSignature> flats;
  for (int k = 0; k < 6; ++k) flats.push_back(Flat(int(rng() % 256)));
  while (int(photos.size()) < count) {
    switch (rng() % 5) {
      case 0:
        photos.push_back(flats[rng() % flats.size()]);
        break;
      case 1:
        if (!photos.empty()) {
          ColorSignature s = photos[rng() % photos.size()];
          const int q = 22 + int(rng() % 64);
          const PackedColor c = s[std::size_t(q)];
          s[std::size_t(q)] = PackColor(PackedY(c), std::min(PackedR(c) + 1, 255), PackedG(c), PackedB(c));
          photos.push_back(s);
          break;
        }
        [[fallthrough]];
      default:
        photos.push_back(RandomSignature(rng));
    }
  }
  // The second library: a third of the photos again, at the end.
  for (int p = 0; p < count / 3; ++p) photos.push_back(photos[std::size_t(p) * 3]);
  return photos;
}

// Whole renders of mosaics with thousands of cells on overlapping layers,
// with repeat radius, repeat limits, flips and mask weights: the indexed
// repeat radius, the tree of open cells and the vector scan with its early
// drop, and the candidate lists made ahead on other threads (at 1, 2, 5 and
// all threads), give exactly the cells and use counts of the plain
// definitions, also from a library of photo-like signatures with many ties;
// there the lists made ahead serve at least 90 % of the cells they were
// made for.
TEST(Procedures, LargeRendersEqualThePlainDefinitions) {
  struct Case {
    bool mono, flipH, flipV;
    int radius, minTimes, maxTimes, randomLevel;
    bool photoLike;
  } cases[] = {
      {false, true, true, 2, 1, 6, 5, false},
      {true, true, false, 0, 0, 0, 1, false},
      {false, false, true, 5, 0, 3, 8, false},  // the limit leaves cells empty
      {false, false, false, 1, 0, 0, 4, false},  // no flips: four photos side by side
      {true, false, false, 3, 1, 9, 2, false},
      {false, true, true, 1, 0, 0, 5, true},
      {false, false, false, 0, 0, 0, 4, true},
      {true, false, true, 2, 0, 0, 3, true},
  };
  for (const Case& c : cases) {
    std::int64_t served = 0, made = 0;
    const auto render = [&](bool plain, int threads) {
      SetThreadCount(threads);
      TzbProject07 project;
      project.BuildCurves();
      project.MosaicWidth = 900;
      project.MosaicHeight = 540;
      project.CellWidth = 30;
      project.CellHeight = 20;
      project.MonochromeCells = c.mono;
      project.AllowHFlip = c.flipH;
      project.AllowVFlip = c.flipV;
      project.MinRepeatRadius = c.radius;
      project.LimitRepeat = c.maxTimes > 0;
      project.MinRepeatTimes = c.minTimes;
      project.MaxRepeatTimes = c.maxTimes;
      project.RandomLevel = c.randomLevel;
      TBitmap32 small = testing::RandomBitmap(60, 36, 3), main;
      main.SetSize(900, 540);
      small.StretchFilter = TStretchFilter::Linear;
      main.Draw(main.BoundsRect(), small.BoundsRect(), small);
      const auto layer = [](double f, double offset) {
        TLayerPattern l;
        l.Enabled = 1;
        l.HorzFactor = l.VertFactor = f;
        l.HorzOffset = l.VertOffset = offset;
        return l;
      };
      project.Layer(1).BuildLayer(layer(1, 0), 900, 540, 30, 20, main, NoProgress());
      project.Layer(2).BuildLayer(layer(1, 0.5), 900, 540, 30, 20, main, NoProgress());
      project.Layer(4).BuildLayer(layer(2, -0.25), 900, 540, 30, 20, main, NoProgress());
      TLibInfo info;
      std::mt19937 rng(17);
      if (c.photoLike) {
        for (const ColorSignature& sig : PhotoLikeLibrary(rng, 240)) {
          info.Records.emplace_back();
          info.Records.back().Signature = sig;
        }
        info.PhotoCount = int(info.Records.size());
      } else {
        info.PhotoCount = 180;
        info.Records.resize(180);
        for (LibInfoRecord& r : info.Records) r.Signature = RandomSignature(rng);
      }
      TMaskShapes shapes{};
      for (float& w : shapes[0]) w = float(rng() % 256) / 255.0f;
      shapes[1].fill(1.0f);  // layer 4 keeps zero weights
      TRandom random(4242);
      TMatcher m(project, info, shapes, random);
      m.Plain = plain;
      LogRecorder log;
      if (plain) {
        CycleLib(m, project, info, main, log);
        PlainCycleTile(m);
      } else {
        RenderLayers(m, project, info, main, log);
      }
      std::string bytes;
      for (const TZBLayer& l : project.Layers)
        bytes.append(reinterpret_cast<const char*>(l.Cells.data()), l.Cells.size() * sizeof(TLayerCell));
      for (int p = 0; p < info.PhotoCount; ++p) bytes += std::to_string(info.UseCount(p)) + ",";
      served = m.ForeseenServed();
      made = m.ForeseenMade();
      SetThreadCount(0);
      return std::make_pair(bytes, m.PlacedCells());
    };
    const auto plain = render(true, 1);
    for (const int threads : {1, 2, 5, AvailableProcessors()}) {
      const auto fast = render(false, threads);
      EXPECT_GE(fast.second, 540);  // the limits leave cells empty in two cases
      EXPECT_TRUE(fast.first == plain.first) << c.mono << c.flipH << c.flipV << c.radius << " at " << threads;
      // How many cells the other threads get to first depends on the
      // machine; of those they got to, the lists serve.
      if (threads == 1) {
        EXPECT_EQ(made, 0);
      } else if (c.photoLike) {
        EXPECT_GT(made, 0);
        EXPECT_GE(served * 10, made * 9) << "lists made ahead served " << served << " of " << made
                                         << " cells at " << threads << " threads";
      } else {
        EXPECT_GT(served * 10, made) << "lists made ahead served hardly a cell";
      }
    }
  }
}

}  // namespace
}  // namespace zb
