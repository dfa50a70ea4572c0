// SPDX-License-Identifier: GPL-3.0-or-later
// A render stopped at a pause between items, in every stage and step: the
// job ends with "Render stopped", the stage on disk is the one of the last
// step that completed, every file is whole, and a second job then runs.
#include <gtest/gtest.h>


#include "imaging/image_files.h"
#include "model/project_files.h"
#include "render/render_job.h"
#include "temp_dir.h"
#include "viewer/cell_studio.h"

namespace zb {
namespace {

using testing::CellStudio;
using testing::ReadFileText;
using testing::TempDir;
namespace fs = std::filesystem;

// Asks for a stop at the n-th pause after a log line.
struct StopAfter : TRenderEvents {
  TRenderEngine& engine;
  std::string line;
  int pauses;
  bool armed = false;
  bool hideShown = false;
  std::vector<std::string> lines;
  StopAfter(TRenderEngine& e, std::string l, int n) : engine(e), line(std::move(l)), pauses(n) {}
  void Log(const std::string& l) override {
    lines.push_back(l);
    if (l == line) armed = true;
  }
  void Yield() override {
    if (armed && --pauses <= 0) engine.StopRequested = true;
  }
  void ShowHideButton(bool visible) override { hideShown = visible; }
  void Pause(int) override {}
};

int StageOnDisk(const fs::path& zb8) {
  TzbProject07 p;
  std::vector<std::string> list;
  EXPECT_TRUE(LoadProjectFiles(p, zb8, list));
  return p.ProjectStage;
}

void ExpectNoTemporaryFiles(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST(RenderStop, EachStageStopsWhereItIs) {
  TempDir dir;
  CellStudio studio(dir.path());
  struct Case {
    const char* name;
    int stageBefore;   // the project's stage when the job starts
    const char* line;  // the stop comes a few pauses after this line
    int stageAfter;    // the stage on disk after the stop
  };
  for (const Case& c : {
           Case{"index", 0, "Initalize image lib.............Start", 0},
           Case{"grids", 0, "apply pattern", 0},
           Case{"matching", 0, "============rendering pattern============", 0},
           Case{"drawing a new mosaic", 0, "drawing tiles", 1},
           Case{"drawing a saved layout", 1, "drawing tiles", 1},
           Case{"drawing pages again", 2, "drawing tiles", 2},
       }) {
    SCOPED_TRACE(c.name);
    // A mosaic of 2 x 2 pages at the stage the case starts from.
    TRenderEngine engine;
    TRandom random(21);
    fs::path zb8;
    if (c.stageBefore == 0) {
      engine.Catalogue = TMaskCatalogue(dir / "masks");
      engine.Random = &random;
      zb8 = studio.Create(engine.Project, engine.RenderCellImgList, 160, 120);
    } else {
      zb8 = studio.Render(engine, random, 160, 120);
      if (c.stageBefore == 1) {
        // The layout saved, the pages not drawn yet.
        TzbProject07 p;
        std::vector<std::string> list;
        ASSERT_TRUE(LoadProjectFiles(p, zb8, list));
        p.ProjectStage = 1;
        SaveProjectFiles(p);
      }
      ASSERT_TRUE(LoadProjectFiles(engine.Project, zb8, engine.RenderCellImgList));
    }
    const fs::path folder = zb8.parent_path();
    const std::string layoutBefore = ReadFileText(folder / "project.LYS");

    StopAfter events(engine, c.line, 3);
    EXPECT_FALSE(RunRenderJob(engine, events));
    ASSERT_FALSE(events.lines.empty());
    EXPECT_EQ(events.lines.back(), "Render stopped");
    EXPECT_TRUE(events.hideShown);
    EXPECT_FALSE(engine.Running);
    EXPECT_EQ(std::count(events.lines.begin(), events.lines.end(), "All Job Done"), 0);
    EXPECT_EQ(StageOnDisk(zb8), c.stageAfter);
    ExpectNoTemporaryFiles(folder);
    if (c.stageAfter == 0) {
      EXPECT_EQ(ReadFileText(folder / "project.LYS"), layoutBefore);
      EXPECT_FALSE(fs::exists(folder / "output_x0y0.bmp"));
    }
    if (c.stageBefore >= 1) {
      EXPECT_EQ(ReadFileText(folder / "project.LYS"), layoutBefore);
    }
    // Every page file there is a whole picture.
    for (const char* f : {"output_x0y0.bmp", "output_x1y0.bmp", "output_x0y1.bmp", "output_x1y1.bmp"})
      if (fs::exists(folder / f)) {
        TBitmap32 page;
        EXPECT_NO_THROW(LoadImageFile32(page, folder / f)) << f;
        EXPECT_EQ(page.Width(), 160) << f;
      }

    // Opened again, the project renders to the end.
    TRenderEngine again;
    TRandom random2(21);
    CellStudio::Open(again, random2, zb8, dir / "masks");
    EXPECT_EQ(StageOnDisk(zb8), 2);
    for (const char* f : {"output_x0y0.bmp", "output_x1y1.bmp", "TilePlan.txt"})
      EXPECT_TRUE(fs::exists(folder / f)) << f;
  }
}

// A job stopped while matching leaves nothing behind: opened again with the
// same generator it makes the mosaic a job never stopped makes.
TEST(RenderStop, AStoppedJobLeavesNoTrace) {
  TempDir dir;
  CellStudio studio(dir.path());
  // The job after the stop takes the small pictures the stopped one stored
  // in the signature cache: the very pictures the plain job draws from.
  TRenderEngine plain;
  TRandom r1(33);
  const fs::path plainFolder = studio.Render(plain, r1).parent_path();

  TRenderEngine engine;
  TRandom r2(33);
  engine.Catalogue = TMaskCatalogue(dir / "masks");
  engine.Random = &r2;
  const fs::path zb8 = studio.Create(engine.Project, engine.RenderCellImgList);
  StopAfter events(engine, "============rendering pattern============", 40);
  ASSERT_FALSE(RunRenderJob(engine, events));
  ASSERT_EQ(events.lines.back(), "Render stopped");

  // The next job in the same engine clears the request and runs.
  TRandom r3(33);
  engine.Random = &r3;
  ASSERT_TRUE(LoadProjectFiles(engine.Project, zb8, engine.RenderCellImgList));
  testing::RunJob(engine);
  EXPECT_FALSE(engine.StopRequested);
  for (const char* f : {"project.LYS", "output.bmp", "LibInfo.cls", "PositionTable.txt"})
    EXPECT_EQ(ReadFileText(zb8.parent_path() / f), ReadFileText(plainFolder / f)) << f;
}

}  // namespace
}  // namespace zb
