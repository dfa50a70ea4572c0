// SPDX-License-Identifier: GPL-3.0-or-later
// The cell tools on a large mosaic: 50 000 cells in two layers (20 x 20
// pixels, the second layer half a cell off) on a 4000 x 2500 canvas, and a
// photo list of 5 000 entries over 60 detailed 1600 x 1200 photos. Measures
// what a mouse move and each kind of click costs: the hit test, hover, Cell
// Info, a fast change (search, drawing the cell area again) and opening the
// picker (search plus the four slot previews).
//
//   bench_cell_tools [photo folder]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_photos.h"
#include "imaging/image_files.h"
#include "library/signature.h"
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_photoDir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zb_bench_photos";
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
