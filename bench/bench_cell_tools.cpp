// SPDX-License-Identifier: GPL-3.0-or-later
// The cell tools on a large mosaic: 50 000 cells in two layers (20 x 20
// pixels, the second layer half a cell off) on a 4000 x 2500 canvas, and a
// photo list of 5 000 entries over 60 detailed 1600 x 1200 photos. Measures
// what a mouse move and each kind of click costs: the hit test, hover, Cell
// Info, a fast change (search, drawing the cell area again) and opening the
// picker (search plus the four slot previews).
//
// "library" renders a project over the first 1 000, 5 000 and 100 000 JPEG
// photos of a folder and its sub-folders (as `--photos DIR --recursive`
// takes them; make them with make_photo_corpus.py) through the render job a
// user's render runs, 4 620 cells of 32 x 24 on 2244 x 1584, and then times
// the answer to each click of the cell tools on cells spread over the
// mosaic: Cell Info, Change (fast change, the cell drawn again; undone after
// each click) and the picker's list (Open), and apart from it the picker's
// four slot previews. The signature cache is $XDG_CACHE_HOME's (set it to a
// folder of your own: the first run fills it, later runs find it warm).
// BENCH_FLIPS=1 lets the cells take their photos mirrored both ways.
//
//   bench_cell_tools [photo folder]
//   bench_cell_tools library FOLDER [photo counts...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_photos.h"
#include "imaging/image_files.h"
#include "library/signature.h"
#include "model/project_files.h"
#include "render/compositing.h"
#include "viewer/cell_tools.h"

namespace fs = std::filesystem;
using namespace zb;

namespace {

constexpr int kCellSide = 20, kColumns = 200, kRows = 125, kPhotos = 5000, kPhotoFiles = 60;
fs::path g_photoDir;

struct Mosaic {
  TRenderEngine engine;
  TRandom random{1};
  std::unique_ptr<TCellTools> tools;

  Mosaic() {
    const std::vector<std::string> files = bench::DetailedPhotoFolder(g_photoDir, kPhotoFiles);
    std::vector<ColorSignature> fileSignatures;
    for (const std::string& f : files) {
      TBitmap32 picture;
      LoadImageFile32AtLeast(picture, f, 256);
      fileSignatures.push_back(ComputeSignature(picture));
    }
    TLibInfo& info = engine.LibInfo;
    info.Records.resize(kPhotos);
    info.PhotoCount = kPhotos;
    for (int i = 0; i < kPhotos; ++i) {
      engine.RenderCellImgList.push_back(files[std::size_t(i % kPhotoFiles)]);
      info.Records[std::size_t(i)].Signature = fileSignatures[std::size_t(i % kPhotoFiles)];
      // Vary the copies a little so the ranking has work to do.
      for (int q = 1; q < 86; ++q)
        info.Records[std::size_t(i)].Signature[std::size_t(q)] ^= std::int32_t((i * 2654435761u >> (q % 24)) & 0x0F0F0F0F);
    }

    TzbProject07& p = engine.Project;
    p.MosaicWidth = kColumns * kCellSide;
    p.MosaicHeight = kRows * kCellSide;
    p.PageWidth = p.MosaicWidth;
    p.PageHeight = p.MosaicHeight;
    p.CellWidth = p.CellHeight = kCellSide;
    p.CropCellImage = 1;
    p.AllowHFlip = p.AllowVFlip = 1;
    p.LimitRepeat = 1;
    p.MaxRepeatTimes = 40;
    p.BuildCurves();
    engine.MainImageBitmap = bench::DetailedPhoto(1600, 1000, 4242);
    engine.MosaicCanvas.SetSize(p.MosaicWidth, p.MosaicHeight, Color32(20, 20, 20));
    engine.MaskShapes[0].fill(1.0f);
    engine.MaskShapes[1].fill(0.7f);
    engine.Random = &random;

    for (int k = 1; k <= 2; ++k) {
      TZBLayer& l = p.Layer(k);
      l.Enabled = 1;
      const int off = (k - 1) * kCellSide / 2;
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
          TLayerCell cell;
          cell.Rect = TRect{off + c * kCellSide, off + r * kCellSide, off + (c + 1) * kCellSide,
                            off + (r + 1) * kCellSide};
          cell.Signature = info.Records[std::size_t((r * 7 + c * 13 + k) % kPhotos)].Signature;
          cell.Signature[1] ^= 0x00101010;
          cell.Placed = 1;
          cell.PhotoIndex = (r * kColumns + c + k * 977) % kPhotos;
          cell.Priority = 1;
          ++info.UseCount(cell.PhotoIndex);
          l.Cells.push_back(cell);
        }
      l.CellCount = std::int32_t(l.Cells.size());
    }
    tools = std::make_unique<TCellTools>(engine);
  }
};

Mosaic& TheMosaic() {
  static Mosaic m;
  return m;
}

// Points spread over the whole mosaic.
std::pair<int, int> PointAt(std::int64_t i) {
  return {int((i * 7919) % (kColumns * kCellSide)), int((i * 104729) % (kRows * kCellSide))};
}

void BM_FindCellAt(benchmark::State& state) {
  Mosaic& m = TheMosaic();
  std::int64_t i = 0;
  for (auto _ : state) {
    const auto [x, y] = PointAt(i++);
    benchmark::DoNotOptimize(m.tools->FindCellAt(x, y));
  }
}
BENCHMARK(BM_FindCellAt)->Unit(benchmark::kMicrosecond);

// The worst hit test: a point that only the first cell of layer 1 holds.
void BM_FindCellAtWorst(benchmark::State& state) {
  Mosaic& m = TheMosaic();
  for (auto _ : state) benchmark::DoNotOptimize(m.tools->FindCellAt(1, 1));
}
BENCHMARK(BM_FindCellAtWorst)->Unit(benchmark::kMicrosecond);

void BM_HoverCell(benchmark::State& state) {
  Mosaic& m = TheMosaic();
  std::int64_t i = 0;
  for (auto _ : state) {
    const auto [x, y] = PointAt(i++);
    m.tools->HoverCell(x, y);
  }
}
BENCHMARK(BM_HoverCell)->Unit(benchmark::kMicrosecond);

void BM_CellInfo(benchmark::State& state) {
  Mosaic& m = TheMosaic();
  std::int64_t i = 0;
  for (auto _ : state) {
    const auto [x, y] = PointAt(i++);
    benchmark::DoNotOptimize(m.tools->ShowCellInfo(x, y));
  }
}
BENCHMARK(BM_CellInfo)->Unit(benchmark::kMillisecond);

void BM_ChangeCellFast(benchmark::State& state) {
  Mosaic& m = TheMosaic();
  std::int64_t i = 0;
  for (auto _ : state) {
    const auto [x, y] = PointAt(i++);
    benchmark::DoNotOptimize(m.tools->ChangeCellFast(x, y));
  }
}
BENCHMARK(BM_ChangeCellFast)->Unit(benchmark::kMillisecond);

void BM_PickerOpen(benchmark::State& state) {
  Mosaic& m = TheMosaic();
  TCellPicker picker(*m.tools);
  TBitmap32 picture;
  std::string label;
  std::int64_t i = 0;
  for (auto _ : state) {
    const auto [x, y] = PointAt(i++);
    if (!picker.Open(x, y)) continue;
    for (int s = 0; s < TCellPicker::kSlots; ++s) picker.SlotPreview(s, picture, label);
  }
}
BENCHMARK(BM_PickerOpen)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The library case.

using Clock = std::chrono::steady_clock;

struct QuietEvents : TRenderEvents {
  void Log(const std::string&) override {}
  void Pause(int) override {}
};

// The resident memory of the process now, in MiB.
double ResidentMiB() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / double(1 << 20);
}

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// First, median and slowest of the clicks, in milliseconds.
void PrintClicks(const char* tool, std::vector<double> ms) {
  const double first = ms.front();
  std::sort(ms.begin(), ms.end());
  std::printf("  %-22s first %8.2f ms, median %8.2f ms, slowest %8.2f ms (%zu clicks)\n", tool, first,
              ms[ms.size() / 2], ms.back(), ms.size());
}

bool LibraryCase(const fs::path& work, const std::vector<std::string>& photos) {
  constexpr int kWidth = 2244, kHeight = 1584, kClicks = 24;
  TRenderEngine engine;
  TRandom random(1);
  engine.Random = &random;
  engine.Catalogue = TMaskCatalogue(work / "masks");
  TzbProject07 working;
  working.OrgMainimageFilename = working.MainimageFilename = photos[photos.size() / 3];
  working.MainImageLoaded = 1;
  working.MosaicWidth = working.PageWidth = kWidth;
  working.MosaicHeight = working.PageHeight = kHeight;
  working.CellWidth = 32;
  working.CellHeight = 24;
  working.RandomLevel = 4;
  if (std::getenv("BENCH_FLIPS")) working.AllowHFlip = working.AllowVFlip = 1;
  CreateProjectOnDisk(working, engine.Project, work / "projects", {}, photos, engine.RenderCellImgList);
  QuietEvents events;
  const auto r0 = Clock::now();
  if (!RunRenderJob(engine, events)) {
    std::fprintf(stderr, "render failed\n");
    return false;
  }
  std::printf("%zu photos: rendered in %.1f s (%d signatures from the cache)\n", photos.size(),
              Ms(r0, Clock::now()) / 1000.0, engine.LibInfo.CachedSignatures);

  const double before = ResidentMiB();
  TCellTools tools(engine);
  TCellPicker picker(tools);
  std::vector<double> info, change, list, previews;
  TBitmap32 picture;
  std::string label;
  const auto time = [](const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return Ms(t0, Clock::now());
  };
  for (int i = 0; i < kClicks; ++i) {
    const int x = int((i * 7919 + 101) % kWidth), y = int((i * 104729 + 57) % kHeight);
    info.push_back(time([&] { benchmark::DoNotOptimize(tools.ShowCellInfo(x, y)); }));
    change.push_back(time([&] {
      if (tools.ChangeCellFast(x, y)) tools.Undo();
    }));
    list.push_back(time([&] { benchmark::DoNotOptimize(picker.Open(x, y)); }));
    previews.push_back(time([&] {
      for (int s = 0; s < TCellPicker::kSlots; ++s) picker.SlotPreview(s, picture, label);
    }));
  }
  PrintClicks("Cell Info", info);
  PrintClicks("Change (and undo)", change);
  PrintClicks("picker's list", list);
  PrintClicks("picker's four previews", previews);
  std::printf("  resident memory %.0f MiB, %.0f MiB more after the clicks (the tools' matcher)\n", ResidentMiB(),
              ResidentMiB() - before);
  std::fflush(stdout);
  return true;
}

int RunLibrary(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_cell_tools library FOLDER [photo counts...]\n");
    return 2;
  }
  std::vector<int> counts;
  for (int i = 3; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 5000, 100000};
  const fs::path work = fs::temp_directory_path() / "zb_bench_cell_tools";
  fs::remove_all(work);
  fs::create_directories(work / "projects");
  bench::SquareMaskCatalogue(work / "masks");
  if (!std::getenv("XDG_CACHE_HOME"))
    std::printf("XDG_CACHE_HOME is not set: the signature cache is the user's\n");
  for (const int n : counts) {
    const std::vector<std::string> photos = bench::PhotoTree(argv[2], n);
    if (photos.empty()) {
      std::fprintf(stderr, "%s holds fewer than %d JPEG photos in its sub-folders\n", argv[2], n);
      return 1;
    }
    if (!LibraryCase(work, photos)) return 1;
  }
  fs::remove_all(work);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "library") return RunLibrary(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_photoDir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zb_bench_photos";
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
