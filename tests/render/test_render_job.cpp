// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "foundation/file_io.h"
#include "model/project_lock.h"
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

// Without a photo to place, a new project is not matched into an empty
// mosaic: the job ends with an error before it writes anything, and the
// project stays at stage 0 for a later render with photos.
TEST(RenderJob, NoPhotosEndsWithAnError) {
  Studio studio;
  TRenderEngine engine;
  // The index of an earlier project of this run.
  engine.LibInfo.PhotoCount = 5;
  engine.LibInfo.Records.resize(5);
  studio.photos.clear();
  const fs::path zb8 = studio.Create(engine);
  const fs::path folder = zb8.parent_path();
  Events events;
  EXPECT_FALSE(RunRenderJob(engine, events));
  EXPECT_EQ(events.lines.back(), "Error: No photo to place: the photo list of the project is empty");
  EXPECT_TRUE(events.finished.empty());
  EXPECT_FALSE(fs::exists(folder / "project.LYS"));
  EXPECT_FALSE(fs::exists(folder / "output.bmp"));

  // Photos that are all unusable: the same.
  TRenderEngine bad;
  studio.photos = {(studio.dir / "photos/p0.bmp").string()};
  std::ofstream(studio.dir / "photos/p0.bmp", std::ios::binary) << "BM, but no picture";
  const fs::path badFolder = studio.Create(bad).parent_path();
  Events badEvents;
  EXPECT_FALSE(RunRenderJob(bad, badEvents));
  EXPECT_EQ(badEvents.lines.back(), "Error: No photo to place: none of the 1 photos of the list can be used (missing or "
            "damaged, see the \"Skipped photo\" lines): put them back or choose other photos");
  TzbProject07 reread;
  std::vector<std::string> list;
  ASSERT_TRUE(LoadProjectFiles(reread, badFolder / "project.ZB8", list));
  EXPECT_EQ(reread.ProjectStage, 0);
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

// A drawn multi-page project opened again is drawn again, but its saved
// pages are the record: a page drawn as saved is not written again, and a
// drawing that lost cells (the photos' drive unplugged) replaces no page,
// says so and shows the saved pages; a missing page is written.
TEST(RenderJob, ReopenedPagesAreReplacedOnlyByAWholeDifferentDrawing) {
  Studio studio;
  fs::path zb8;
  {
    TRenderEngine engine;
    zb8 = studio.Create(engine, 200, 100);
    Events events;
    ASSERT_TRUE(RunRenderJob(engine, events));
  }
  const fs::path folder = zb8.parent_path();
  std::vector<fs::path> pages;
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 3; ++y) pages.push_back(folder / ("output_x" + std::to_string(x) + "y" + std::to_string(y) + ".bmp"));
  std::vector<std::string> bytes;
  for (const fs::path& page : pages) bytes.push_back(ReadAll(page));
  const auto inodes = [&] {
    std::vector<ino_t> n;
    for (const fs::path& page : pages) {
      struct stat st {};
      n.push_back(::stat(page.c_str(), &st) == 0 ? st.st_ino : 0);
    }
    return n;
  };
  const auto open = [&](Events& events, TBitmap32* canvas = nullptr) {
    TRenderEngine engine;
    engine.Catalogue = TMaskCatalogue(studio.dir / "masks");
    EXPECT_TRUE(LoadProjectFiles(engine.Project, zb8, engine.RenderCellImgList));
    EXPECT_TRUE(RunRenderJob(engine, events)) << events.lines.back();
    EXPECT_EQ(events.finished, (std::vector<std::string>{"Mosaic Loaded"}));
    if (canvas) *canvas = engine.MosaicCanvas;
  };
  const auto kept = [](const Events& e) {
    return std::find_if(e.lines.begin(), e.lines.end(), [](const std::string& l) {
      return l.rfind("Saved pages kept: ", 0) == 0;
    });
  };
  const std::vector<ino_t> written = inodes();

  // Every photo there: drawn as saved, nothing written.
  Events same;
  open(same);
  EXPECT_EQ(inodes(), written);
  EXPECT_EQ(kept(same), same.lines.end());

  // The photos gone: the saved pages stay, and the canvas shows them.
  fs::rename(studio.dir / "photos", studio.dir / "unplugged");
  Events lost;
  TBitmap32 canvas;
  open(lost, &canvas);
  ASSERT_NE(kept(lost), lost.lines.end()) << ::testing::PrintToString(lost.lines);
  EXPECT_EQ(kept(lost)->rfind("Saved pages kept: 6 pages would lose cells", 0), 0u) << *kept(lost);
  EXPECT_EQ(inodes(), written);
  for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_TRUE(ReadAll(pages[i]) == bytes[i]) << pages[i];
  TBitmap32 page;
  LoadImageFile32(page, pages[3]);  // x1y0
  ASSERT_EQ(canvas.Width(), 320);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 120; ++x)
      ASSERT_EQ(canvas.Pixel(200 + x, y) | 0xFF000000u, page.Pixel(x, y) | 0xFF000000u) << x << "," << y;

  // Back again, one page lost meanwhile: only that page is written, as it was.
  fs::rename(studio.dir / "unplugged", studio.dir / "photos");
  fs::remove(pages[4]);
  Events back;
  open(back);
  const std::vector<ino_t> now = inodes();
  // (The lost page's file is new, though it may get the freed inode back.)
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i != 4) {
      EXPECT_EQ(now[i], written[i]) << pages[i];
    }
    EXPECT_TRUE(ReadAll(pages[i]) == bytes[i]) << pages[i];
  }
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
  EXPECT_EQ(skipped[1], "Skipped photo: " + photos[4] + ": not a picture of a type this program reads");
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

namespace zb {
namespace {

// Every file a render writes, in the order it writes them, with how many
// earlier writes of the same name come before: the stage is written last
// after the files it stands for, and the reports after that.
struct TCommitPoint {
  const char* file;
  int earlier;  // writes of this name before this one
};
const TCommitPoint kCommitPoints[] = {
    {"project.LYS", 0},       {"project.ini", 0},  {"project.ZB8", 0},       {"output.bmp", 0},
    {"project.LYS", 1},       {"LibInfo.cls", 0},  {"LibInfo_R.cls", 0},     {"project.ini", 1},
    {"project.ZB8", 1},       {"PositionTable.txt", 0}, {"FileUsageCounter.txt", 0},
    {"FinalDiff.txt", 0},     {"stat.bmp", 0},     {"TilePlan.txt", 0}};

// A render cut at each of its writes, by a kill or a full disk: the next
// run either ends with the very mosaic an uninterrupted render makes or
// refuses clearly; it never says "Mosaic Created" over empty cells, the
// project always opens, and no temporary file stays behind.
TEST(RenderJob, InterruptedAtEveryCommitPoint) {
  Studio studio;
  constexpr std::uint32_t kSeed = 4242;
  // With the signature cache: a resumed drawing takes the small pictures the
  // interrupted one stored there, which are the ones it drew from.
  const auto render = [&](TRenderEngine& engine, Events& events) {
    TRandom random(kSeed);
    engine.Random = &random;
    const bool ok = RunRenderJob(engine, events);
    engine.Random = &RenderRandom();
    return ok;
  };
  fs::path reference;
  {
    TRenderEngine engine;
    reference = studio.Create(engine).parent_path();
    Events events;
    ASSERT_TRUE(render(engine, events));
  }
  const char* const kCompared[] = {"output.bmp",        "project.LYS",          "LibInfo.cls",
                                   "LibInfo_R.cls",     "PositionTable.txt",    "FileUsageCounter.txt",
                                   "FinalDiff.txt",     "stat.bmp",             "TilePlan.txt"};
  for (const TCommitPoint& point : kCommitPoints)
    for (const bool kill : {false, true}) {
      const std::string what = std::string(point.file) + " #" + std::to_string(point.earlier + 1) +
                               (kill ? " killed" : " full disk");
      TRenderEngine first;
      const fs::path zb8 = studio.Create(first);
      const fs::path folder = zb8.parent_path();
      // project.ini names its folder: its size is this project's own.
      const std::uint64_t size =
          fs::file_size((fs::exists(folder / point.file) ? folder : reference) / point.file);
      const std::uint64_t cut = point.earlier * size + size / 2;
      if (kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          InterruptWritesForTesting(point.file, cut, [] { ::_exit(9); });
          Events events;
          render(first, events);
          ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << what;
      } else {
        // When a stage's write is cut, the files it stands for are on disk
        // already, as the finished render has them: the layout for stage 1;
        // the page, the layout and both index files for stage 2.
        std::vector<const char*> stands;
        if (std::string(point.file) == "project.ZB8")
          stands = point.earlier == 0 ? std::vector<const char*>{"project.LYS"}
                                      : std::vector<const char*>{"output.bmp", "project.LYS", "LibInfo.cls",
                                                                 "LibInfo_R.cls"};
        std::vector<std::string> notThere;
        InterruptWritesForTesting(point.file, cut, [&] {
          for (const char* f : stands)
            if (!fs::exists(folder / f) || (point.earlier == 1 && ReadAll(folder / f) != ReadAll(reference / f)))
              notThere.push_back(f);
        });
        Events events;
        EXPECT_FALSE(render(first, events)) << what;
        EXPECT_TRUE(notThere.empty()) << what << ": not written before the stage: "
                                      << ::testing::PrintToString(notThere);
        InterruptWritesForTesting("", 0, {});
        EXPECT_EQ(events.lines.back().rfind("Error: Cannot write file " + (folder / point.file).string(), 0), 0u)
            << what << ": " << events.lines.back();
        EXPECT_TRUE(events.finished.empty()) << what;
      }

      // The next run: the project opens and is finished.
      TRenderEngine next;
      next.Catalogue = TMaskCatalogue(studio.dir / "masks");
      next.IndexOptions.Threads = 2;
      ASSERT_TRUE(LoadProjectFiles(next.Project, zb8, next.RenderCellImgList)) << what;
      Events events;
      ASSERT_TRUE(render(next, events)) << what << ": " << events.lines.back();
      ASSERT_EQ(events.finished.size(), 1u) << what;
      EXPECT_EQ(next.Project.ProjectStage, 2) << what;
      for (const char* f : kCompared)
        EXPECT_TRUE(ReadAll(folder / f) == ReadAll(reference / f)) << what << ": " << f << " differs";
      for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << what << ": " << e.path();
      TzbProject07 reread;
      std::vector<std::string> list;
      ASSERT_TRUE(LoadProjectFiles(reread, zb8, list)) << what;
      EXPECT_EQ(reread.ProjectStage, 2) << what;
    }
}

// A project left between its stages by an earlier version (the stage saved
// before its files) is taken up at the last stage it has whole, with a log
// line; missing reports are written again when it is opened.
TEST(RenderJob, StageWithoutItsFilesIsFinished) {
  Studio studio;
  const fs::path zb8 = studio.Rendered();
  const fs::path folder = zb8.parent_path();
  const std::string output = ReadAll(folder / "output.bmp");
  const auto open = [&](Events& events) {
    TRenderEngine engine;
    engine.Catalogue = TMaskCatalogue(studio.dir / "masks");
    EXPECT_TRUE(LoadProjectFiles(engine.Project, zb8, engine.RenderCellImgList));
    EXPECT_TRUE(RunRenderJob(engine, events)) << events.lines.back();
    return engine.Project.ProjectStage;
  };
  const auto has = [](const Events& e, const std::string& line) {
    return std::find(e.lines.begin(), e.lines.end(), line) != e.lines.end();
  };

  // Stage 2 without its index: drawn again from the saved layout.
  fs::remove(folder / "LibInfo.cls");
  Events noIndex;
  EXPECT_EQ(open(noIndex), 2);
  EXPECT_TRUE(has(noIndex, "Unfinished project: LibInfo.cls is missing, the render goes on from stage 1"));
  EXPECT_EQ(noIndex.finished, (std::vector<std::string>{"Mosaic Created"}));
  EXPECT_EQ(ReadAll(folder / "output.bmp"), output);

  // Reports lost: written again when the project is opened.
  fs::remove(folder / "FinalDiff.txt");
  fs::remove(folder / "TilePlan.txt");
  Events noReports;
  EXPECT_EQ(open(noReports), 2);
  EXPECT_TRUE(has(noReports, "Reports missing, written again: FinalDiff.txt, TilePlan.txt"));
  EXPECT_EQ(noReports.finished, (std::vector<std::string>{"Mosaic Loaded"}));
  EXPECT_TRUE(fs::exists(folder / "FinalDiff.txt") && fs::exists(folder / "TilePlan.txt"));

  // Stage 1 without its layout: matched anew, never drawn empty.
  TzbProject07 p;
  std::vector<std::string> list;
  ASSERT_TRUE(LoadProjectFiles(p, zb8, list));
  p.ProjectStage = 1;
  SaveProjectFiles(p);
  fs::remove(folder / "project.LYS");
  fs::remove(folder / "output.bmp");
  Events noLayout;
  EXPECT_EQ(open(noLayout), 2);
  EXPECT_TRUE(has(noLayout, "Unfinished project: project.LYS is missing, the render goes on from stage 0"));
  EXPECT_TRUE(has(noLayout, "apply pattern"));
  EXPECT_EQ(noLayout.finished, (std::vector<std::string>{"Mosaic Created"}));
  EXPECT_EQ(ReadAll(folder / "PositionTable.txt").find("fid-1"), std::string::npos);

  // What interrupted saves left is cleared when the project is worked on.
  std::ofstream(folder / "output.bmp.tmp-123-4-5") << "half a page";
  std::ofstream(folder / "notes.tmp-keep") << "the user's";
  fs::remove(folder / "stat.bmp");
  Events cleaned;
  open(cleaned);
  EXPECT_FALSE(fs::exists(folder / "output.bmp.tmp-123-4-5"));
  EXPECT_TRUE(fs::exists(folder / "notes.tmp-keep"));
}

// Photos gone after the layout was made: their cells are counted and named;
// when no photo is left the job ends with an error and keeps its stage.
TEST(RenderJob, VanishedPhotosAreReported) {
  Studio studio;
  const fs::path zb8 = studio.Rendered();
  const fs::path folder = zb8.parent_path();
  TzbProject07 p;
  std::vector<std::string> list;
  ASSERT_TRUE(LoadProjectFiles(p, zb8, list));
  // Two photos the layout shows.
  std::vector<std::string> shown;
  {
    TRenderEngine opened;
    opened.Catalogue = TMaskCatalogue(studio.dir / "masks");
    ASSERT_TRUE(LoadProjectFiles(opened.Project, zb8, opened.RenderCellImgList));
    Events events;
    ASSERT_TRUE(RunRenderJob(opened, events));
    std::set<int> photos;
    for (const TLayerCell& c : opened.Project.Layer(1).Cells)
      if (c.Placed && c.PhotoIndex >= 0) photos.insert(c.PhotoIndex);
    ASSERT_GE(photos.size(), 2u);
    for (auto it = photos.begin(); shown.size() < 2; ++it) shown.push_back(list[std::size_t(*it)]);
  }
  p.ProjectStage = 1;
  SaveProjectFiles(p);
  for (const std::string& photo : shown) fs::remove(photo);

  TRenderEngine engine;
  engine.Catalogue = TMaskCatalogue(studio.dir / "masks");
  ASSERT_TRUE(LoadProjectFiles(engine.Project, zb8, engine.RenderCellImgList));
  Events events;
  ASSERT_TRUE(RunRenderJob(engine, events)) << events.lines.back();
  const auto line = std::find_if(events.lines.begin(), events.lines.end(), [](const std::string& l) {
    return l.find(" cells without a photo: ") != std::string::npos;
  });
  ASSERT_NE(line, events.lines.end()) << ::testing::PrintToString(events.lines);
  EXPECT_NE(line->find("photos missing or unreadable: " + shown[0] + ", " + shown[1]), std::string::npos) << *line;
  EXPECT_GT(std::stoi(*line), 0);

  // Every photo gone: an error, no "Mosaic Created", the stage stays 1.
  for (const std::string& photo : list) fs::remove(photo);
  p.ProjectStage = 1;
  SaveProjectFiles(p);
  TRenderEngine none;
  none.Catalogue = TMaskCatalogue(studio.dir / "masks");
  ASSERT_TRUE(LoadProjectFiles(none.Project, zb8, none.RenderCellImgList));
  Events noneEvents;
  EXPECT_FALSE(RunRenderJob(none, noneEvents));
  EXPECT_EQ(noneEvents.lines.back().rfind("Error: No photo", 0), 0u) << noneEvents.lines.back();
  EXPECT_TRUE(noneEvents.finished.empty());
  TzbProject07 after;
  ASSERT_TRUE(LoadProjectFiles(after, zb8, list));
  EXPECT_EQ(after.ProjectStage, 1);
}

// Hostile files in a project folder: a named pipe under a project file's
// name is refused at once instead of hanging the job, and a settings file
// far larger than any real one is refused before it is read.
TEST(RenderJob, PipesAndHugeFilesAreRefused) {
  Studio studio;
  const fs::path zb8 = studio.Rendered();
  const fs::path folder = zb8.parent_path();
  fs::remove(folder / "LibInfo.cls");
  ASSERT_EQ(::mkfifo((folder / "LibInfo.cls").c_str(), 0600), 0);
  TRenderEngine engine;
  engine.Catalogue = TMaskCatalogue(studio.dir / "masks");
  ASSERT_TRUE(LoadProjectFiles(engine.Project, zb8, engine.RenderCellImgList));
  Events events;
  EXPECT_FALSE(RunRenderJob(engine, events));
  EXPECT_EQ(events.lines.back(), "Error: Cannot open file " + (folder / "LibInfo.cls").string() +
                                     " (not a regular file)");
  engine.ProjectLock.reset();

  fs::remove(folder / "project.ini");
  ASSERT_EQ(::mkfifo((folder / "project.ini").c_str(), 0600), 0);
  TzbProject07 p;
  std::vector<std::string> list;
  EXPECT_THROW(LoadProjectFiles(p, zb8, list), std::runtime_error);
  fs::remove(folder / "project.ini");
  {
    std::ofstream ini(folder / "project.ini");
    ini << "[pathpara]\n";
  }
  fs::resize_file(folder / "project.ini", kMaxSettingsFileBytes + 1);  // sparse
  try {
    LoadProjectFiles(p, zb8, list);
    ADD_FAILURE() << "a huge project.ini was read";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("more than the " + std::to_string(kMaxSettingsFileBytes)),
              std::string::npos)
        << e.what();
  }
}

// One program at a time: a project another process holds is not written,
// and the message says who holds it.
TEST(RenderJob, SecondProgramIsToldWhoHoldsTheProject) {
  Studio studio;
  TRenderEngine engine;
  const fs::path zb8 = studio.Create(engine);
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto lock = TProjectLock::Acquire(zb8.parent_path());
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(ready[1], &c, 1);
    n = ::read(release[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  const auto files = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(zb8.parent_path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = files();
  Events events;
  EXPECT_FALSE(RunRenderJob(engine, events));
  EXPECT_EQ(events.lines.back(), "Error: The project " + zb8.parent_path().string() + " is in use by " +
                                     program_invocation_short_name + " (process " +
                                     std::to_string(child) + ")");
  EXPECT_EQ(files(), before);
  // Released when the holder ends: the render goes ahead.
  ASSERT_EQ(::write(release[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  Events again;
  EXPECT_TRUE(RunRenderJob(engine, again)) << again.lines.back();
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

// A lock file that is not a plain file of the project's own is never
// written through, and the job does not run without the lock: a link to a
// file elsewhere, a second name of one (a hard link), a folder.
TEST(RenderJob, ALockFileThatIsNoPlainFileOfOursIsRefused) {
  Studio studio;
  const fs::path outside = studio.dir / "outside.txt";
  struct TCase {
    const char* Name;
    void (*Plant)(const fs::path& lock, const fs::path& outside);
    const char* Why;
  };
  const TCase cases[] = {
      {"symbolic link", [](const fs::path& l, const fs::path& o) { fs::create_symlink(o, l); }, "is a symbolic link"},
      {"hard link", [](const fs::path& l, const fs::path& o) { fs::create_hard_link(o, l); },
       "has other names (a hard link)"},
      {"folder", [](const fs::path& l, const fs::path&) { fs::create_directory(l); }, "is not a regular file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(outside) << "keep me";
    TRenderEngine engine;
    const fs::path folder = studio.Create(engine).parent_path();
    const fs::path lock = folder / kProjectLockFile;
    c.Plant(lock, outside);
    Events events;
    EXPECT_FALSE(RunRenderJob(engine, events));
    EXPECT_EQ(events.lines.back(), "Error: The project " + folder.string() + " has no usable lock file: " +
                                       lock.string() + " " + c.Why);
    EXPECT_EQ(ReadAll(outside), "keep me");
    EXPECT_FALSE(fs::exists(folder / "project.LYS"));
  }
}

// Settings that would render nothing, or write a flood of page files, are
// refused before any work: a mask or pattern the catalogue lacks, a repeat
// limit of 0, pages of a pixel.
TEST(RenderJob, SettingsThatRenderNothingAreRefused) {
  Studio studio;
  TRenderEngine engine;
  const fs::path zb8 = studio.Create(engine);
  const auto refused = [&](auto change, const std::string& message) {
    TRenderEngine e;
    e.Catalogue = TMaskCatalogue(studio.dir / "masks");
    EXPECT_TRUE(LoadProjectFiles(e.Project, zb8, e.RenderCellImgList));
    change(e.Project);
    Events events;
    EXPECT_FALSE(RunRenderJob(e, events)) << message;
    EXPECT_EQ(events.lines.back(), "Error: Cannot render " + zb8.string() + ": " + message);
  };
  refused([](TzbProject07& p) { p.MaskIndex = 2; },
          "MaskIndex 2 names no mask of the catalogue " + (studio.dir / "masks/patterndefine.ini").string() +
              " (it has 1)");
  refused([](TzbProject07& p) { p.PatternIndex = 3; }, "PatternIndex 3 names no pattern of mask 1 (it has 1)");
  refused(
      [](TzbProject07& p) {
        p.LimitRepeat = 1;
        p.MaxRepeatTimes = 0;
      },
      "MaxRepeatTimes 0 with LimitRepeat leaves no photo to place");
  refused(
      [](TzbProject07& p) {
        p.PageWidth = 1;
        p.PageHeight = 1;
      },
      "PageWidth 1 is outside 64..30000");
  // Creating such a project is refused as well, before anything is written.
  TzbProject07 working = SmallMosaicSettings(studio.mainImage, 63, 100);
  TzbProject07 main;
  std::vector<std::string> list;
  EXPECT_THROW(CreateProjectOnDisk(working, main, studio.dir / "projects", {}, studio.photos, list),
               std::runtime_error);
  EXPECT_EQ(std::distance(fs::directory_iterator(studio.dir / "projects"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace zb
