// SPDX-License-Identifier: GPL-3.0-or-later
// The zoomed mosaic view on a 30 000 x 20 000 canvas (2.4 GB): building the
// reduced copies, a repaint (the view's picture made from the canvas or a
// reduced copy) at each zoom step and at the fit, in the default window's
// view area (870 x 567) and full screen (1920 x 1080), the steps from the
// fit to 100 %, and the update after a cell change. Prints the memory of the
// reduced copies against the canvas. CPU times are of the whole process
// (every thread), so on a busy machine they tell more than the wall time.
//
//   bench_view [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "viewer/view_pyramid.h"

using namespace zb;

namespace {

constexpr int kWidth = 30000, kHeight = 20000;

// Cells of 100 x 100 in colours that change across the mosaic, each with a
// darker square: detail at every zoom.
const TBitmap32& Canvas() {
  static std::unique_ptr<TBitmap32> canvas = [] {
    auto c = std::make_unique<TBitmap32>(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      TColor32* row = c->ScanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        const int cx = x / 100, cy = y / 100;
        const bool inner = x % 100 > 20 && x % 100 < 60 && y % 100 > 30 && y % 100 < 70;
        const int r = (cx * 37 + cy * 11) & 0xFF, g = (cx * 5 + cy * 29) & 0xFF, b = (x ^ y) & 0x3F;
        row[x] = inner ? Color32(r / 2, g / 2, 128 + b) : Color32(r, g, b);
      }
    }
    return c;
  }();
  return *canvas;
}

TViewPyramid& Pyramid() {
  static TViewPyramid pyramid;
  pyramid.Update(Canvas());
  return pyramid;
}

void BM_BuildPyramid(benchmark::State& state) {
  const TBitmap32& canvas = Canvas();
  for (auto _ : state) {
    TViewPyramid pyramid;
    pyramid.Update(canvas);
    benchmark::DoNotOptimize(pyramid.Bytes());
  }
}
BENCHMARK(BM_BuildPyramid)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// One repaint: state.range(0) is the zoom in 1/1000, 0 for the fit; the
// panel is 870 x 567 or, with range(1) set, 1920 x 1080. The view is in the
// middle of the mosaic.
void BM_Repaint(benchmark::State& state) {
  const TBitmap32& canvas = Canvas();
  TViewPyramid& pyramid = Pyramid();
  const TSize panel = state.range(1) ? TSize{1920, 1080} : TSize{870, 567};
  const TSize size{kWidth, kHeight};
  TViewState view;
  if (state.range(0) == 0)
    FitView(view, panel, size);
  else
    ZoomView(view, double(state.range(0)) / 1000.0, 0, 0, panel, size);
  CentreView(view, kWidth / 2, kHeight / 2, panel, size);
  TBitmap32 out;
  for (auto _ : state) {
    DrawView(canvas, pyramid, view, panel, out);
    benchmark::DoNotOptimize(out.Bits());
  }
  state.SetLabel("zoom " + std::to_string(view.Zoom) + ", level " + std::to_string(view.Zoom < 1 ? pyramid.LevelFor(view.Zoom) : 0));
}
BENCHMARK(BM_Repaint)
    ->ArgsProduct({{0, 1000 / 32, 1000 / 8, 250, 333, 500, 667, 1000, 2000, 32000}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// From the fit to 100 % by the zoom-in steps, about the middle of the view,
// one repaint per step, as Ctrl + plus does it.
void BM_ZoomFitTo100(benchmark::State& state) {
  const TBitmap32& canvas = Canvas();
  TViewPyramid& pyramid = Pyramid();
  const TSize panel{870, 567}, size{kWidth, kHeight};
  TBitmap32 out;
  int steps = 0;
  for (auto _ : state) {
    TViewState view;
    FitView(view, panel, size);
    DrawView(canvas, pyramid, view, panel, out);
    steps = 0;
    while (view.Zoom < 1.0) {
      ZoomView(view, ZoomIn(view.Zoom), panel.Width / 2, panel.Height / 2, panel, size);
      DrawView(canvas, pyramid, view, panel, out);
      ++steps;
    }
    benchmark::DoNotOptimize(out.Bits());
  }
  state.SetLabel(std::to_string(steps) + " steps");
}
BENCHMARK(BM_ZoomFitTo100)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A cell change: a 100 x 100 area drawn again is carried into the levels.
void BM_UpdateAfterCellChange(benchmark::State& state) {
  const TBitmap32& canvas = Canvas();
  TViewPyramid& pyramid = Pyramid();
  for (auto _ : state) {
    pyramid.Invalidate(TRect{15050, 10050, 15150, 10150});
    pyramid.Update(canvas);
  }
}
BENCHMARK(BM_UpdateAfterCellChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (Canvas().Width() > 0) {
    const double canvasBytes = double(kWidth) * kHeight * 4;
    const double levels = double(Pyramid().Bytes());
    std::printf("canvas %.0f MB, reduced copies %.1f MB in %d levels: %.4f of the canvas\n", canvasBytes / 1e6,
                levels / 1e6, Pyramid().LevelCount(), levels / canvasBytes);
  }
  benchmark::Shutdown();
  return 0;
}
