// SPDX-License-Identifier: GPL-3.0-or-later
// Resampling speed: the halftone reduction of a camera-sized picture next to
// the cost of merely reading it (one pass summing all its bytes), and the
// filtered Draw of a large picture into a mosaic cell.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/bitmap32.h"
#include "imaging/resample.h"

namespace {

using namespace zb;

// Times HalftoneStretch and the filtered Draw on synthetic pictures and sets the largest reduction
// against plain reads of the same pixels. Each benchmark takes its source from Picture, which
// fills a bitmap the first time a size is asked for and then returns the cached one, so that work
// stays outside the timed loops. The sum benchmarks and the 4000 x 3000 halftone belong together:
// TRatioReporter recognises them by name, keeps their best times and prints the ratios once all
// runs are reported. Renaming one of them therefore means changing the reporter too.
const TBitmap32& Picture(int w, int h) {
  static std::map<std::pair<int, int>, TBitmap32> cache;
  // The lookup inserts an empty bitmap for a new size, and Empty() below tells that first use.
  // References into a std::map stay valid when other sizes are added later.
  TBitmap32& b = cache[{w, h}];
  if (b.Empty()) {
    // The generator is local and has a fixed seed, so a picture does not depend on which
    // benchmarks ran before it.
    std::mt19937 rng(42);
    b.SetSize(w, h);
    // Smooth gradients with some noise, like a photograph.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        b.SetPixel(
            x, y,
            Color32((x * 255 / w + int(rng() % 16)) & 0xFF, (y * 255 / h + int(rng() % 16)) & 0xFF,
                    ((x + y) * 127 / (w + h) + int(rng() % 16)) & 0xFF));
  }
  return b;
}

// The floor: every byte of the bitmap read once and added up.
void BM_SumAllBytes_4000x3000(benchmark::State& state) {
  const TBitmap32& src = Picture(4000, 3000);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(src.Bits());
  // The cast comes first so that the whole product is computed in size_t: 4000 * 3000 * 4 =
  // 48,000,000 bytes. Reading them through one pointer relies on rows that follow each other
  // without gaps.
  const std::size_t n = std::size_t(src.Width()) * src.Height() * 4;
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += bytes[i];
    // Without a use of the sum the compiler could drop the whole loop.
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}
BENCHMARK(BM_SumAllBytes_4000x3000)->Unit(benchmark::kMillisecond);

#if defined(__SSE2__)
// The same sum with byte-summing instructions: the bare memory read.
void BM_SumAllBytesSad_4000x3000(benchmark::State& state) {
  const TBitmap32& src = Picture(4000, 3000);
  const auto* p = reinterpret_cast<const __m128i*>(src.Bits());
  // Counts blocks of 16 bytes, that is 4 pixels: 12,000,000 / 4 = 3,000,000. The number is even,
  // so the loop in steps of two covers the whole picture.
  const std::size_t n = std::size_t(src.Width()) * src.Height() / 4;
  for (auto _ : state) {
    // Two accumulators keep the additions from forming a single chain in which each one waits for
    // the one before.
    __m128i acc0 = _mm_setzero_si128(), acc1 = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      // The sum of absolute differences from zero is the plain sum of the bytes, 8 of them into
      // each 64-bit half. The loadu form asks for no alignment of the bitmap.
      acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(_mm_loadu_si128(p + i), zero));
      acc1 = _mm_add_epi64(acc1, _mm_sad_epu8(_mm_loadu_si128(p + i + 1), zero));
    }
    benchmark::DoNotOptimize(acc0);
    benchmark::DoNotOptimize(acc1);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n) * 16);
}
BENCHMARK(BM_SumAllBytesSad_4000x3000)->Unit(benchmark::kMillisecond);
#endif

void BM_Halftone_4000x3000_to_64x64(benchmark::State& state) {
  const TBitmap32& src = Picture(4000, 3000);
  // Allocated once before the loop, so only the stretch is timed.
  TBitmap32 dst(64, 64);
  for (auto _ : state) {
    HalftoneStretch(src, src.BoundsRect(), dst);
    benchmark::DoNotOptimize(dst.Bits());
  }
  // Counts the source bytes, not the 64 x 64 result, so that the rate compares directly with the
  // byte sums.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * 4000 * 3000 * 4);
}
BENCHMARK(BM_Halftone_4000x3000_to_64x64)->Unit(benchmark::kMillisecond);

// Reduces by the same factor both ways, 1024 / 48 = 768 / 36 = 21.33, which is not a whole number.
void BM_Halftone_1024x768_to_48x36(benchmark::State& state) {
  const TBitmap32& src = Picture(1024, 768);
  TBitmap32 dst(48, 36);
  for (auto _ : state) {
    HalftoneStretch(src, src.BoundsRect(), dst);
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_Halftone_1024x768_to_48x36)->Unit(benchmark::kMicrosecond);

// The enlarging case: 1024 / 320 = 768 / 240 = 3.2 in both directions.
void BM_Halftone_320x240_to_1024x768(benchmark::State& state) {
  const TBitmap32& src = Picture(320, 240);
  TBitmap32 dst(1024, 768);
  for (auto _ : state) {
    HalftoneStretch(src, src.BoundsRect(), dst);
    benchmark::DoNotOptimize(dst.Bits());
  }
}
BENCHMARK(BM_Halftone_320x240_to_1024x768)->Unit(benchmark::kMillisecond);

// Draw of a 1024 x 768 picture into a 48 x 36 cell, per filter.
void BM_Draw_1024x768_to_48x36(benchmark::State& state) {
  // A copy, because the filter is set on the source and the cached picture is const and shared
  // with other benchmarks.
  TBitmap32 src = Picture(1024, 768);
  src.StretchFilter = TStretchFilter(state.range(0));
  TBitmap32 cell(48, 36);
  for (auto _ : state) {
    cell.Draw(cell.BoundsRect(), src.BoundsRect(), src);
    benchmark::DoNotOptimize(cell.Bits());
  }
  static const char* const names[] = {"Nearest", "Draft",   "Linear",  "Cosine",
                                      "Spline",  "Lanczos", "Mitchell"};
  // The number cast to TStretchFilter above also picks the label, so the names have to stand in
  // the order of its values.
  state.SetLabel(names[state.range(0)]);
}
// Both ends are included, which gives seven runs. The range must not go past the seven names.
BENCHMARK(BM_Draw_1024x768_to_48x36)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// A typical mosaic cell: a small cached tile into its place.
void BM_Draw_Spline_96x72_to_48x36(benchmark::State& state) {
  TBitmap32 src = Picture(96, 72);
  src.StretchFilter = TStretchFilter::Spline;
  TBitmap32 canvas(200, 200);
  for (auto _ : state) {
    // The target is 61 - 13 = 48 wide and 53 - 17 = 36 high, placed away from the canvas corner.
    canvas.Draw(MakeRect(13, 17, 61, 53), src.BoundsRect(), src);
    benchmark::DoNotOptimize(canvas.Bits());
  }
}
BENCHMARK(BM_Draw_Spline_96x72_to_48x36)->Unit(benchmark::kMicrosecond);

// Enlarging a cell-sized tile into a view.
void BM_Draw_Spline_160x120_to_800x600(benchmark::State& state) {
  TBitmap32 src = Picture(160, 120);
  src.StretchFilter = TStretchFilter::Spline;
  TBitmap32 view(800, 600);
  for (auto _ : state) {
    view.Draw(view.BoundsRect(), src.BoundsRect(), src);
    benchmark::DoNotOptimize(view.Bits());
  }
}
BENCHMARK(BM_Draw_Spline_160x120_to_800x600)->Unit(benchmark::kMillisecond);

// Prints the halftone reduction's time relative to the byte-summing floor
// after the usual console report.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions the library also reports aggregates such as mean and median, which must
      // not count as best runs.
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      const TTimes t{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      // Compares only the start of the name, since the library may append run options to it. The
      // underscore after "Bytes" keeps the Sad variant from matching here. The adjusted times are
      // in each benchmark's own unit, so all three must stay in milliseconds for the printed text
      // to hold.
      if (name.find("BM_SumAllBytes_4000x3000") == 0) Keep(plain_, t);
      if (name.find("BM_SumAllBytesSad_4000x3000") == 0) Keep(sad_, t);
      if (name.find("BM_Halftone_4000x3000_to_64x64") == 0) Keep(halftone_, t);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Still negative when the halftone benchmark did not run, for instance because of a filter;
    // there is no ratio to print then.
    if (halftone_.real < 0) return;
    std::printf("\nHalftone 4000x3000 -> 64x64: %.2f ms wall, %.2f ms CPU (best runs)\n",
                halftone_.real, halftone_.cpu);
    Print("plain byte-sum loop", plain_);
    Print("vectorised byte sum", sad_);
  }

 private:
  // -1 marks a time not measured yet.
  struct TTimes {
    double real = -1, cpu = -1;
  };
  // Wall and CPU minima are kept separately and may come from different runs.
  static void Keep(TTimes& best, const TTimes& t) {
    if (best.real < 0 || t.real < best.real) best.real = t.real;
    if (best.cpu < 0 || t.cpu < best.cpu) best.cpu = t.cpu;
  }
  void Print(const char* what, const TTimes& floor) const {
    // Skips a floor that was not measured, as the vectorised sum is in a build without SSE2.
    if (floor.real < 0) return;
    // A halftone of 12 ms over a floor of 4 ms prints as ratio 3.00. The target is only text;
    // nothing fails when it is missed.
    std::printf("  vs %s (%.2f ms wall, %.2f ms CPU): ratio %.2f wall, %.2f CPU (target <= 3)\n",
                what, floor.real, floor.cpu, halftone_.real / floor.real,
                halftone_.cpu / floor.cpu);
  }
  TTimes plain_, sad_, halftone_;
};

}  // namespace

int main(int argc, char** argv) {
  // Initialize takes the library's own flags out of argv, so it must come before the check for
  // unrecognised ones.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
