#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "model/project_files.h"
#include "render/render_job.h"
#include "small_world.h"
#include "temp_dir.h"

namespace zb {
namespace {

using testing::TempDir;
using testing::SmallMosaicSettings;
using testing::WriteBeachImage;
using testing::WritePhotos;
using testing::WriteRoundMaskCatalogue;
namespace fs = std::filesystem;

struct Events : TRenderEvents {
  std::vector<std::string> lines;
  std::vector<std::string> finished;
  int refreshes = 0;
  void Log(const std::string& l) override { lines.push_back(l); }
  void Pause(int) override {}
  void RefreshView(const TBitmap32&) override { ++refreshes; }
  void JobFinished(const std::string& m) override { finished.push_back(m); }
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Photos, a main image and a catalogue with a round mask and a two-layer
// pattern, all in a temporary folder; projects are created below it.
struct Studio {
  TempDir dir;
  std::vector<std::string> photos;
  fs::path mainImage;

  Studio() {
    photos = WritePhotos(dir / "photos", 36, [](int i) {
      TBitmap32 p(60, 45, Color32(i * 7 % 256, (i * 53) % 256, 255 - i * 7));
      p.FillRect(TRect{10, 10, 30 + i % 20, 35}, Color32((i * 90) % 256, 255 - i * 5, i * 3));
      return p;
    });
    mainImage = WriteBeachImage(dir / "beach.bmp");
    WriteRoundMaskCatalogue(dir / "masks");
    fs::create_directories(dir / "projects");
  }

  // A new project of 20 x 15 cells of 16 x 16 per layer on 320 x 240.
  fs::path Create(TRenderEngine& engine, int pageWidth = 0, int pageHeight = 0) {
    TzbProject07 working = SmallMosaicSettings(mainImage, pageWidth, pageHeight);
    engine.Catalogue = TMaskCatalogue(dir / "masks");
    engine.IndexOptions.Threads = 2;
    return CreateProjectOnDisk(working, engine.Project, dir / "projects", {}, photos,
                               engine.RenderCellImgList);
  }

  // A new project rendered to the end; returns its project.ZB8.
  fs::path Rendered() {
    TRenderEngine engine;
    const fs::path zb8 = Create(engine);
    Events events;
    EXPECT_TRUE(RunRenderJob(engine, events));
    return zb8;
  }
};

TEST(RenderJob, FreshProjectRendersEverything) {
  Studio studio;
  TRenderEngine engine;
  TRandom random(1);
  engine.Random = &random;
  const fs::path zb8 = studio.Create(engine);
  const fs::path folder = zb8.parent_path();
  EXPECT_EQ(folder.filename().string().rfind("beach-", 0), 0u);
  Events events;
  ASSERT_TRUE(RunRenderJob(engine, events)) << events.lines.back();

  const std::vector<std::string> head(events.lines.begin(), events.lines.begin() + 8);
  EXPECT_EQ(head, (std::vector<std::string>{
                      "Processing Project: " + engine.Project.Projectname, "Init render.............Done",
                      "Init MainImage.............Done", "Step1 -- Init Canvas.............Done",
                      "Step2 -- Background............Done", "Step3 -- Rendering Mosaic ",
                      "Initalize image lib.............Start", "Initalize image lib.............Done"}));
  const auto pos = [&](const std::string& line) {
    return std::find(events.lines.begin(), events.lines.end(), line) - events.lines.begin();
  };
  EXPECT_LT(pos("apply pattern"), pos("============Project Saved============"));
  EXPECT_LT(pos("============Project Saved============"), pos("Draw Mosaics"));
  EXPECT_LT(pos("Draw Mosaics.......................Done"), pos("     Pattern cells count: 600"));
  EXPECT_EQ(events.lines[std::size_t(pos("     Pattern cells count: 600")) + 1], "     Pictures count: 36");
  EXPECT_EQ(events.lines[events.lines.size() - 2], "Project Rendered");
  EXPECT_EQ(events.lines.back(), "All Job Done");
  EXPECT_EQ(events.finished, (std::vector<std::string>{"Mosaic Created"}));

  EXPECT_EQ(engine.Project.ProjectStage, 2);
  for (const char* f : {"mainimage.bmp", "imglist.lst", "project.ini", "project.ZB8", "project.LYS",
                        "output.bmp", "LibInfo.cls", "LibInfo_R.cls", "PositionTable.txt",
                        "FileUsageCounter.txt", "FinalDiff.txt", "stat.bmp", "TilePlan.txt"})
    EXPECT_TRUE(fs::exists(folder / f)) << f;
  EXPECT_EQ(fs::file_size(folder / "project.LYS"), 28u + 600u * 576u);
  EXPECT_EQ(fs::file_size(folder / "output.bmp"), 54u + 320u * 240u * 4u);
  EXPECT_EQ(fs::file_size(folder / "LibInfo.cls"), 4u + 36u * 356u);
  TBitmap32 output;
  LoadImageFile32(output, folder / "output.bmp");
  EXPECT_EQ(output.Width(), 320);

  // Every cell got a photo; the reports agree with the layout.
  const std::string positions = ReadAll(folder / "PositionTable.txt");
  EXPECT_EQ(std::count(positions.begin(), positions.end(), '\n'), 600);
  EXPECT_EQ(positions.find("fid-1"), std::string::npos);
  EXPECT_NE(ReadAll(folder / "FileUsageCounter.txt").find("total use time 600\r\n"), std::string::npos);
  EXPECT_EQ(ReadAll(folder / "TilePlan.txt").find("Total Used Tile count: "), 0u);

  // The stage on disk is the last one reached.
  TzbProject07 reread;
  std::vector<std::string> list;
  ASSERT_TRUE(LoadProjectFiles(reread, zb8, list));
  EXPECT_EQ(reread.ProjectStage, 2);
  EXPECT_EQ(list, engine.RenderCellImgList);
}

// The same seed gives the same mosaic, also when the second render draws
// from the pictures its index pass kept instead of decoding the photos again.
TEST(RenderJob, SameSeedSameMosaic) {
  Studio studio;
  std::string lys[2], bmp[2];
  for (int run = 0; run < 2; ++run) {
    TRenderEngine engine;
    TRandom random(77);
    engine.Random = &random;
    engine.PictureBudget = run == 0 ? 0 : kDefaultPictureBudget;
    engine.KeepByDecodingAgain = run == 1;
    const fs::path folder = studio.Create(engine).parent_path();
    engine.IndexOptions.UseCache = false;  // signed, and so kept, both times
    Events events;
    ASSERT_TRUE(RunRenderJob(engine, events));
    EXPECT_EQ(engine.KeptPictures.Count, 0);  // freed with the drawing
    lys[run] = ReadAll(folder / "project.LYS");
    bmp[run] = ReadAll(folder / "output.bmp");
  }
  EXPECT_EQ(lys[0], lys[1]);
  EXPECT_EQ(bmp[0], bmp[1]);
}

TEST(RenderJob, ReopeningFollowsTheStage) {
  Studio studio;
  const fs::path zb8 = studio.Rendered();
  const fs::path folder = zb8.parent_path();
  const auto stamp = [&] {
    std::vector<std::pair<std::string, fs::file_time_type>> t;
    for (const auto& e : fs::directory_iterator(folder)) t.emplace_back(e.path().string(), e.last_write_time());
    std::sort(t.begin(), t.end());
    return t;
  };

  // Stage 2: the saved picture is shown, nothing is written.
  const auto before = stamp();
  TRenderEngine engine;
  engine.Catalogue = TMaskCatalogue(studio.dir / "masks");
  ASSERT_TRUE(LoadProjectFiles(engine.Project, zb8, engine.RenderCellImgList));
  Events events;
  ASSERT_TRUE(RunRenderJob(engine, events));
  EXPECT_EQ(events.lines, (std::vector<std::string>{
                              "Processing Project: " + engine.Project.Projectname,
                              "Init render.............Done", "Init MainImage.............Done",
                              "Step1 -- Init Canvas.............Done", "Step2 -- Background............Done",
                              "Step3 -- Rendering Mosaic ", "Project Loaded", "All Job Done"}));
  EXPECT_EQ(events.finished, (std::vector<std::string>{"Mosaic Loaded"}));
  EXPECT_EQ(engine.MosaicCanvas.Width(), 320);
  EXPECT_EQ(stamp(), before);
  // The cell tools match by shape after a reopen.
  EXPECT_GT(engine.MaskShapes[1][0], 0.0f);

  // Stage 1: drawn again from the saved layout, without matching.
  const std::string layout = ReadAll(folder / "project.LYS");
  fs::remove(folder / "output.bmp");
  TzbProject07 stage1 = engine.Project;
  stage1.ProjectStage = 1;
  SaveProjectFiles(stage1);
  TRenderEngine again;
  again.Catalogue = TMaskCatalogue(studio.dir / "masks");
  ASSERT_TRUE(LoadProjectFiles(again.Project, zb8, again.RenderCellImgList));
  Events events1;
  ASSERT_TRUE(RunRenderJob(again, events1));
  EXPECT_EQ(std::find(events1.lines.begin(), events1.lines.end(), "apply pattern"), events1.lines.end());
  EXPECT_TRUE(fs::exists(folder / "output.bmp"));
  EXPECT_EQ(again.Project.ProjectStage, 2);
  // The saved layout is written back as it was (cells keep their photos).
  const std::string rewritten = ReadAll(folder / "project.LYS");
  EXPECT_EQ(rewritten.substr(0, 28), layout.substr(0, 28));
  for (std::size_t cell = 0; cell < 600; ++cell)
    ASSERT_EQ(rewritten.substr(28 + cell * 576 + 364, 4), layout.substr(28 + cell * 576 + 364, 4)) << cell;
  EXPECT_NE(ReadAll(folder / "FileUsageCounter.txt").find("total use time 600\r\n"), std::string::npos);
}

TEST(RenderJob, DamagedLayoutCellsAreDrawnEmpty) {
  Studio studio;
  const fs::path zb8 = studio.Rendered();
  const fs::path folder = zb8.parent_path();
  // Point the first cell at photo 5000 and reopen at stage 1.
  std::string layout = ReadAll(folder / "project.LYS");
  const std::int32_t bad = 5000;
  layout.replace(28 + 364, 4, reinterpret_cast<const char*>(&bad), 4);
  std::ofstream(folder / "project.LYS", std::ios::binary) << layout;
  TRenderEngine engine;
  engine.Catalogue = TMaskCatalogue(studio.dir / "masks");
  ASSERT_TRUE(LoadProjectFiles(engine.Project, zb8, engine.RenderCellImgList));
  engine.Project.ProjectStage = 1;
  Events events;
  ASSERT_TRUE(RunRenderJob(engine, events)) << events.lines.back();
  EXPECT_EQ(engine.Project.Layer(1).Cells[0].PhotoIndex, -1);
  EXPECT_EQ(ReadAll(folder / "PositionTable.txt").rfind("x0y0fid-1\r\n", 0), 0u);
}

TEST(RenderJob, NoPhotosLeavesEveryCellEmpty) {
  Studio studio;
  TRenderEngine engine;
  // The index of an earlier project of this run.
  engine.LibInfo.PhotoCount = 5;
  engine.LibInfo.Records.resize(5);
  studio.photos.clear();
  const fs::path folder = studio.Create(engine).parent_path();
  Events events;
  ASSERT_TRUE(RunRenderJob(engine, events)) << events.lines.back();
  EXPECT_NE(std::find(events.lines.begin(), events.lines.end(), "     Pictures count: 0"), events.lines.end());
  for (const TZBLayer& l : engine.Project.Layers)
    for (const TLayerCell& c : l.Cells) ASSERT_EQ(c.Placed, 0);
  EXPECT_NE(ReadAll(folder / "TilePlan.txt").find("Total Used Tile count: 0 from 0 Tiles"), std::string::npos);
}

TEST(RenderJob, MultipageAndErrors) {
  Studio studio;
  TRenderEngine engine;
  const fs::path folder = studio.Create(engine, 200, 100).parent_path();
  Events events;
  ASSERT_TRUE(RunRenderJob(engine, events));
  for (const char* f : {"output_x0y0.bmp", "output_x0y1.bmp", "output_x0y2.bmp", "output_x1y0.bmp",
                        "output_x1y1.bmp", "output_x1y2.bmp"})
    EXPECT_TRUE(fs::exists(folder / f)) << f;
  EXPECT_FALSE(fs::exists(folder / "output.bmp"));
  // The canvas holds the whole mosaic: every pixel is the one its page file
  // holds at that place.
  ASSERT_EQ(engine.MosaicCanvas.Width(), 320);
  ASSERT_EQ(engine.MosaicCanvas.Height(), 240);
  for (int px = 0; px < 2; ++px)
    for (int py = 0; py < 3; ++py) {
      TBitmap32 page;
      LoadImageFile32(page, folder / ("output_x" + std::to_string(px) + "y" + std::to_string(py) + ".bmp"));
      ASSERT_EQ(page.Width(), 200);
      ASSERT_EQ(page.Height(), 100);
      for (int y = 0; y < 100 && py * 100 + y < 240; ++y)
        for (int x = 0; x < 200 && px * 200 + x < 320; ++x)
          ASSERT_EQ(engine.MosaicCanvas.Pixel(px * 200 + x, py * 100 + y) | 0xFF000000u,
                    page.Pixel(x, y) | 0xFF000000u)
              << px << "," << py << " at " << x << "," << y;
    }

  // A project folder that cannot be written ends the job before any work.
  TRenderEngine broken;
  const fs::path zb8 = studio.Create(broken);
  fs::remove_all(zb8.parent_path());
  Events failed;
  EXPECT_FALSE(RunRenderJob(broken, failed));
  EXPECT_EQ(failed.lines, (std::vector<std::string>{
                              "Processing Project: " + broken.Project.Projectname,
                              "Error: Cannot write into the project folder " +
                                  broken.Project.Projectpath}));
  EXPECT_TRUE(failed.finished.empty());
}

// Photos deleted, replaced by something that is no picture, or damaged
// inside after the project was made: the render goes on without them, logs
// each, never places them and reports them unused. A JPEG whose data ends
// early is used, its warning logged.
TEST(RenderJob, UnreadablePhotosAreSkipped) {
  Studio studio;
  TRenderEngine engine;
  const fs::path folder = studio.Create(engine).parent_path();
  const std::vector<std::string>& photos = engine.RenderCellImgList;
  ASSERT_EQ(photos.size(), 36u);
  fs::remove(photos[3]);
  std::ofstream(photos[4], std::ios::binary) << "no picture at all";
  std::string damaged = "\xFF\xD8";
  for (int i = 0; i < 50; ++i) damaged += char(i * 7 + 1);
  std::ofstream(photos[5], std::ios::binary) << damaged + "\xFF\xD9";
  std::string cut = ReadAll(photos[7]);
  cut.resize(cut.size() * 2 / 3);
  std::ofstream(photos[7], std::ios::binary) << cut + "\xFF\xD9";

  Events events;
  ASSERT_TRUE(RunRenderJob(engine, events)) << events.lines.back();
  std::vector<std::string> skipped, warnings;
  for (const std::string& l : events.lines) {
    if (l.rfind("Skipped photo: ", 0) == 0) skipped.push_back(l);
    if (l.rfind("Warning: ", 0) == 0) warnings.push_back(l);
  }
  ASSERT_EQ(skipped.size(), 3u);
  EXPECT_EQ(skipped[0], "Skipped photo: " + photos[3] + ": file not found");
  EXPECT_EQ(skipped[1], "Skipped photo: " + photos[4] + ": not a JPEG or BMP picture");
  EXPECT_EQ(skipped[2].rfind("Skipped photo: " + photos[5] + ": cannot decode JPEG (", 0), 0u)
      << skipped[2];
  EXPECT_NE(std::find(events.lines.begin(), events.lines.end(), "Skipped photos: 3"), events.lines.end());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Warning: " + photos[7] + ": ", 0), 0u) << warnings[0];
  EXPECT_EQ(events.finished, (std::vector<std::string>{"Mosaic Created"}));

  int cutPhotoUses = 0;
  for (const TZBLayer& l : engine.Project.Layers)
    for (const TLayerCell& c : l.Cells) {
      EXPECT_TRUE(c.PhotoIndex < 3 || c.PhotoIndex > 5) << c.PhotoIndex;
      cutPhotoUses += c.PhotoIndex == 7 ? 1 : 0;
    }
  EXPECT_EQ(cutPhotoUses, engine.LibInfo.UseCount(7));
  const std::string usage = ReadAll(folder / "FileUsageCounter.txt");
  for (int i : {3, 4, 5})
    EXPECT_NE(usage.find("Use time: 0   filename: " + photos[std::size_t(i)]), std::string::npos) << i;
  EXPECT_NE(usage.find("total use time 600\r\n"), std::string::npos);
}

// A damaged layout or settings stop the job with "Error: " naming the file,
// and nothing is written.
TEST(RenderJob, DamagedProjectsAreRefused) {
  Studio studio;
  const fs::path zb8 = studio.Rendered();
  const fs::path folder = zb8.parent_path();
  fs::remove(folder / "output.bmp");
  TzbProject07 stage1;
  std::vector<std::string> list;
  ASSERT_TRUE(LoadProjectFiles(stage1, zb8, list));
  stage1.ProjectStage = 1;
  SaveProjectFiles(stage1);
  // A layout cut short, as a kill while it was written once left it.
  const std::string layout = ReadAll(folder / "project.LYS");
  std::ofstream(folder / "project.LYS", std::ios::binary | std::ios::trunc)
      << layout.substr(0, layout.size() / 3);
  const auto files = [&] {
    std::vector<std::pair<std::string, std::uintmax_t>> f;
    for (const auto& e : fs::directory_iterator(folder)) f.emplace_back(e.path().string(), e.file_size());
    std::sort(f.begin(), f.end());
    return f;
  };
  const auto before = files();
  const std::string settings = ReadAll(zb8);

  TRenderEngine engine;
  engine.Catalogue = TMaskCatalogue(studio.dir / "masks");
  ASSERT_TRUE(LoadProjectFiles(engine.Project, zb8, engine.RenderCellImgList));
  Events events;
  EXPECT_FALSE(RunRenderJob(engine, events));
  EXPECT_EQ(events.lines.back().rfind("Error: Damaged project file " + (folder / "project.LYS").string() + ": ", 0), 0u)
      << events.lines.back();
  EXPECT_EQ(files(), before);
  EXPECT_EQ(ReadAll(zb8), settings);

  // Settings no project can have are refused before the work starts.
  TRenderEngine odd;
  ASSERT_TRUE(LoadProjectFiles(odd.Project, zb8, odd.RenderCellImgList));
  odd.Project.CellWidth = 1000;
  Events oddEvents;
  EXPECT_FALSE(RunRenderJob(odd, oddEvents));
  EXPECT_EQ(oddEvents.lines.back(), "Error: Cannot render " + zb8.string() +
                                        ": CellWidth 1000 is outside 1..320");
  EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace zb

namespace zb {
namespace {

// A 1 x 1 main image would be enlarged by 38400 on both sides; the job
// enlarges it to 64 pixels per cell instead and says so.
TEST(RenderJob, TinyMainImageIsEnlargedWithinTheCap) {
  Studio studio;
  TRenderEngine engine;
  const fs::path folder = studio.Create(engine).parent_path();
  SaveBitmap32(TBitmap32(1, 1, Color32(200, 30, 30)), folder / "mainimage.bmp");
  Events events;
  ASSERT_TRUE(RunRenderJob(engine, events)) << events.lines.back();
  // Said once: the layer build finds the capped image large enough.
  EXPECT_EQ(std::count_if(events.lines.begin(), events.lines.end(),
                          [](const std::string& l) { return l.rfind("Main image enlarged", 0) == 0; }),
            1);
  EXPECT_NE(std::find(events.lines.begin(), events.lines.end(),
                      "Main image enlarged to 196 x 196 pixels only (capped at 64 pixels per "
                      "cell and 268 megapixels)"),
            events.lines.end());
  EXPECT_EQ(engine.MainImageBitmap.Width(), 196);
}

}  // namespace
}  // namespace zb
