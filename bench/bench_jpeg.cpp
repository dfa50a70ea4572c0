// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG loading speed: how much LoadImageFile32 adds on top of libjpeg
// decoding into a plain RGB buffer, at full size and at 1/8.
//
// Two 4000 x 3000 photos are made here and saved at quality 90 by our
// writer: a smooth one (gradients) and a detailed one (noise, texture and
// hard edges). Run by hand:
//   bench/bench_jpeg --benchmark_repetitions=5
// The summary at the end gives ours / codec for each photo and scale (best
// repetition of each, thread CPU time, which includes the kernel's time
// spent handing out fresh pages); the aim is at most 1.15.
//
// Every decode writes into newly allocated memory, as a program loading
// photo after photo does. Buffers of more than 32 MB come straight from mmap
// in glibc, so at full size a good part of the time can go into page faults,
// and a 32-bit bitmap has a third more of them than 24-bit RGB. "codec4"
// (libjpeg into fresh 4-byte pixels) shows that share. To see the decoding
// alone, let malloc keep and reuse the big blocks (one command line):
//   GLIBC_TUNABLES=glibc.malloc.mmap_threshold=536870912:
//     glibc.malloc.trim_threshold=1073741824 bench/bench_jpeg
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "imaging/bitmap24.h"
#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"

namespace {

using zb::TBitmap24;
using zb::TBitmap32;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kQuality = 90;

enum Kind { kSmooth = 0, kDetailed = 1 };
const char* const kKindNames[] = {"smooth", "detailed"};

TBitmap24 MakePhoto(Kind kind) {
  TBitmap24 b(kWidth, kHeight);
  std::uint32_t seed = 0x9E3779B9u;
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < kWidth; ++x, p += 3) {
      double r = 255.0 * x / kWidth;
      double g = 255.0 * y / kHeight;
      double bl = 128 + 100 * std::sin((x + y) * 0.002);
      if (kind == kDetailed) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        const double noise = double(seed & 63) - 32;
        const double texture = 30 * std::sin(x * 0.7) * std::cos(y * 0.45);
        const bool tile = ((x / 50) + (y / 50)) % 2 == 0;  // hard edges
        r = (tile ? r : 255 - r) + noise + texture;
        g = (tile ? 255 - g : g) + noise - texture;
        bl = bl + noise * 0.5 + ((x / 7 + y / 11) % 5) * 12;
      }
      p[0] = std::uint8_t(std::clamp(bl, 0.0, 255.0));
      p[1] = std::uint8_t(std::clamp(g, 0.0, 255.0));
      p[2] = std::uint8_t(std::clamp(r, 0.0, 255.0));
    }
  }
  return b;
}

struct Photo {
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes;
};

class Photos {
 public:
  Photos() {
    dir_ = std::filesystem::temp_directory_path() /
           ("zb_bench_jpeg_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    for (Kind kind : {kSmooth, kDetailed}) {
      Photo& photo = photos_[kind];
      photo.path = dir_ / (std::string(kKindNames[kind]) + ".jpg");
      const TBitmap24 picture = MakePhoto(kind);
      zb::SaveJpeg(picture, photo.path, kQuality);
      photo.bytes = zb::EncodeJpeg(picture, kQuality);
      std::printf("%s photo: %d x %d, %.2f MB\n", kKindNames[kind], kWidth, kHeight,
                  photo.bytes.size() / 1e6);
    }
  }
  ~Photos() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const Photo& operator[](int kind) const { return photos_[kind]; }

 private:
  std::filesystem::path dir_;
  Photo photos_[2];
};

Photos* g_photos = nullptr;

// Best (lowest) thread CPU time per iteration of each benchmark over its runs.
std::map<std::string, double> g_best;

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void Record(benchmark::State& state, const std::string& key, double startCpuMs) {
  if (state.iterations() == 0) return;
  const double perIteration = (ThreadCpuMs() - startCpuMs) / double(state.iterations());
  auto [it, inserted] = g_best.emplace(key, perIteration);
  if (!inserted) it->second = std::min(it->second, perIteration);
}

std::string Key(const char* what, int kind, int scale) {
  return std::string(what) + "/" + kKindNames[kind] + "/1:" + std::to_string(scale);
}

// libjpeg alone: from the bytes in memory into a freshly allocated buffer,
// rows read in batches, as any program using libjpeg directly would.
void DecodeWithLibjpeg(const std::vector<std::uint8_t>& bytes, int scale, J_COLOR_SPACE space,
                       int bytesPerPixel) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = space;
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(scale);
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t(cinfo.output_width) * bytesPerPixel;
  std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[stride * cinfo.output_height]);
  std::vector<JSAMPROW> rows(cinfo.output_height);
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.get() + stride * y;
  while (cinfo.output_scanline < cinfo.output_height) {
    jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline,
                        cinfo.output_height - cinfo.output_scanline);
  }
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  benchmark::DoNotOptimize(pixels.get());
  benchmark::ClobberMemory();
}

// Into 3-byte RGB: the reference.
void BM_CodecAlone(benchmark::State& state) {
  const int kind = int(state.range(0));
  const int scale = int(state.range(1));
  const double start = ThreadCpuMs();
  for (auto _ : state) DecodeWithLibjpeg((*g_photos)[kind].bytes, scale, JCS_RGB, 3);
  Record(state, Key("codec", kind, scale), start);
}

// Into 4-byte pixels, as large as our bitmaps.
void BM_CodecAlone4(benchmark::State& state) {
  const int kind = int(state.range(0));
  const int scale = int(state.range(1));
  const double start = ThreadCpuMs();
  for (auto _ : state) DecodeWithLibjpeg((*g_photos)[kind].bytes, scale, JCS_EXT_BGRA, 4);
  Record(state, Key("codec4", kind, scale), start);
}

// Ours: from the file to a TBitmap32.
void BM_LoadImageFile32(benchmark::State& state) {
  const int kind = int(state.range(0));
  const int scale = int(state.range(1));
  const std::filesystem::path& path = (*g_photos)[kind].path;
  const double start = ThreadCpuMs();
  for (auto _ : state) {
    TBitmap32 bitmap;
    if (scale == 1)
      zb::LoadImageFile32(bitmap, path);
    else
      zb::LoadImageFile32Scaled(bitmap, path, scale);
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  Record(state, Key("ours", kind, scale), start);
}

void Arguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"photo", "scale"});
  for (int kind : {kSmooth, kDetailed})
    for (int scale : {1, 8}) b->Args({kind, scale});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CodecAlone)->Apply(Arguments);
BENCHMARK(BM_CodecAlone4)->Apply(Arguments);
BENCHMARK(BM_LoadImageFile32)->Apply(Arguments);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Photos photos;
  g_photos = &photos;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\nLoadImageFile32 against libjpeg alone (best run, CPU ms per picture)\n");
  std::printf("%-10s %-6s %9s %9s %9s %12s %13s\n", "photo", "scale", "codec", "codec4", "ours",
              "ours/codec", "ours/codec4");
  for (int kind : {kSmooth, kDetailed}) {
    for (int scale : {1, 8}) {
      const auto codec = g_best.find(Key("codec", kind, scale));
      const auto codec4 = g_best.find(Key("codec4", kind, scale));
      const auto ours = g_best.find(Key("ours", kind, scale));
      if (codec == g_best.end() || codec4 == g_best.end() || ours == g_best.end()) continue;
      std::printf("%-10s 1:%-4d %9.2f %9.2f %9.2f %12.3f %13.3f\n", kKindNames[kind], scale,
                  codec->second, codec4->second, ours->second, ours->second / codec->second,
                  ours->second / codec4->second);
    }
  }
  return 0;
}
