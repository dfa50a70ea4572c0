// SPDX-License-Identifier: GPL-3.0-or-later
// Colour index build over 1000 detailed 1600 x 1200 JPEG photos: photos per
// second with and without reduced-scale decoding, on one and on two threads,
// without the signature cache, against libjpeg decoding the same files at
// the same scale into a plain buffer (the codec alone); then photos per
// second with every signature from the cache.
//
//   bench_index [photo folder] [photo count]
// A folder of real photographs (make_photo_corpus.py) is taken as it is;
// without enough JPEG files in it, synthetic photos are made there on the
// first run and kept.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench_photos.h"
#include "imaging/jpeg_codec.h"
#include "library/color_index.h"
#include "library/signature_cache.h"

namespace fs = std::filesystem;
using namespace zb;
using zb::bench::DetailedPhotoFolder;

namespace {

double Seconds(auto&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// libjpeg alone: read the file, decode at 1/scale into one RGB buffer.
void CodecDecode(const std::string& file, int scale, std::vector<unsigned char>& buf) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::string data(std::size_t(in.tellg()), '\0');
  in.seekg(0);
  in.read(data.data(), std::streamsize(data.size()));
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = unsigned(scale);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t(cinfo.output_width) * 3;
  buf.resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = buf.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zb_bench_photos";
  const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
  const std::vector<std::string> photos = bench::PhotoFolder(dir, count);
  const auto size = PhotoPixelSize(fs::path(photos[0]));
  std::printf("%d photos of %d x %d in %s\n", count, size.first, size.second, dir.string().c_str());

  // Which scale the reduced decoding picks for these photos.
  TBitmap32 probe;
  LoadPhotoForSignature(probe, photos[0], true);
  const int reducedScale = std::max(1, PhotoPixelSize(fs::path(photos[0])).first / std::max(probe.Width(), 1));
  std::vector<unsigned char> buf;

  for (const bool reduced : {false, true}) {
    const int scale = reduced ? reducedScale : 1;
    const double codec = Seconds([&] {
      for (const std::string& p : photos) CodecDecode(p, scale, buf);
    });
    std::printf("\n%s decoding (1/%d): codec alone %.2f s, %.1f photos/s\n",
                reduced ? "reduced" : "full", scale, codec, count / codec);
    double one = 0;
    for (const int threads : {1, 2}) {
      TLibInfo info;
      TIndexOptions options;
      options.Threads = threads;
      options.ReducedDecode = reduced;
      options.UseCache = false;
      const double t = Seconds([&] { BuildIndex(info, photos, NoProgress(), options); });
      if (threads == 1) one = t;
      std::printf("  index build, %d thread%s: %.2f s, %.1f photos/s, %.2f x codec alone",
                  threads, threads > 1 ? "s" : "", t, count / t, t / codec);
      if (threads > 1) std::printf(", %.2f x the photos/s of one thread", one / t);
      std::printf("\n");
    }
  }

  // From the signature cache (a private one in the temporary folder): the
  // first build fills it, the second takes every signature from it.
  const fs::path cache = fs::temp_directory_path() / "zb_bench_index_cache.sqlite";
  fs::remove(cache);
  TIndexOptions cached;
  cached.CacheFile = cache;
  {
    TLibInfo info;
    BuildIndex(info, photos, NoProgress(), cached);
  }
  TLibInfo info;
  const double t = Seconds([&] { BuildIndex(info, photos, NoProgress(), cached); });
  std::printf("\nindex build from the signature cache: %.3f s, %.0f photos/s\n", t, count / t);
  fs::remove(cache);
  return 0;
}
