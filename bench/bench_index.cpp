// Colour index build over 1000 detailed 1600 x 1200 JPEG photos: photos per
// second with and without reduced-scale decoding, on one and on two threads,
// against libjpeg decoding the same files at the same scale into a plain
// buffer (the codec alone).
//
//   bench_index [photo folder] [photo count]
// The photos are made on the first run and kept in the folder.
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

#include "imaging/jpeg_codec.h"
#include "library/color_index.h"

namespace fs = std::filesystem;
using namespace zb;

namespace {

// Texture, noise, edges and gradients: decodes like a real photograph.
TBitmap32 DetailedPhoto(int w, int h, unsigned seed) {
  TBitmap32 p(w, h);
  unsigned s = seed * 2654435761u + 1;
  const double fx = 0.01 + (seed % 7) * 0.004, fy = 0.013 + (seed % 5) * 0.003;
  const int base = int(seed * 37 % 200);
  for (int y = 0; y < h; ++y) {
    TColor32* line = p.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      const int noise = int((s >> 24) % 41) - 20;
      const double wave = std::sin(x * fx + std::cos(y * fy) * 3) * 60;
      int r = base + int(wave) + noise + (x * 50 / w);
      int g = 255 - base / 2 + int(wave / 2) + noise - (y * 80 / h);
      int b = (x ^ y) % 97 + noise + int(std::cos((x + seed) * 0.05) * 40) + 60;
      if (((x / 61) + (y / 47)) % 5 == 0) r = 255 - r, b = b / 2;
      line[x] = Color32(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
    }
  }
  return p;
}

double Seconds(auto&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// libjpeg alone: read the file, decode at 1/scale into one RGB buffer.
void CodecDecode(const std::string& file, int scale, std::vector<unsigned char>& buf) {
  std::ifstream in(file, std::ios::binary);
  const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
  fs::create_directories(dir);
  std::vector<std::string> photos;
  for (int i = 0; i < count; ++i) {
    const fs::path file = dir / ("photo" + std::to_string(i) + ".jpg");
    if (!fs::exists(file)) SaveJpeg(DetailedPhoto(1600, 1200, unsigned(i)), file, 90);
    photos.push_back(file.string());
  }
  std::printf("%d photos of 1600 x 1200 in %s\n", count, dir.string().c_str());

  // Which scale the reduced decoding picks for these photos.
  TBitmap32 probe;
  LoadPhotoForSignature(probe, photos[0], true);
  const int reducedScale = 1600 / probe.Width();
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
      const double t = Seconds([&] {
        BuildIndex(info, photos, NoProgress(), TIndexOptions{false, threads, reduced});
      });
      if (threads == 1) one = t;
      std::printf("  index build, %d thread%s: %.2f s, %.1f photos/s, %.2f x codec alone",
                  threads, threads > 1 ? "s" : "", t, count / t, t / codec);
      if (threads > 1) std::printf(", %.2f x the photos/s of one thread", one / t);
      std::printf("\n");
    }
  }
  return 0;
}
