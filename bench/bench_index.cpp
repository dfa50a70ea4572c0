// SPDX-License-Identifier: GPL-3.0-or-later
// Colour index build over 1000 detailed 1600 x 1200 JPEG photos: photos per
// second with and without reduced-scale decoding, on one and on two threads,
// without the signature cache, against libjpeg decoding the same files at
// the same scale into a plain buffer (the codec alone); then photos per
// second with every signature from the cache; last, photos per second of
// the first photos (format count, 60 by default) converted through libvips
// into PNG, WebP, TIFF, HEIC and AVIF (and BMP) against the same photos as
// JPEG, one thread, reduced decoding, no cache, beside libvips decoding the
// same files whole into memory on one thread.
//
//   bench_index [photo folder] [photo count] [format count]
// A folder of real photographs (bench/make_photo_library.py) is taken as it is;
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
#include <vips/vips.h>

#include "bench_photos.h"
#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "imaging/vips_codec.h"
#include "library/color_index.h"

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

// The photos converted into one format in `folder` (kept between runs):
// the lossy formats at their libvips defaults, as cameras and phones write
// them (WebP quality 75, HEIC and AVIF quality 50).
std::vector<std::string> Converted(const std::vector<std::string>& photos, const fs::path& folder,
                                   const char* ext) {
  fs::create_directories(folder);
  std::vector<std::string> out;
  for (const std::string& p : photos) {
    const fs::path file = folder / (fs::path(p).stem().string() + ext);
    if (!fs::exists(file)) {
      VipsImage* image = vips_image_new_from_file(p.c_str(), nullptr);
      const std::string ext_ = ext;
      int rc = -1;
      if (image) {
        if (ext_ == ".heic")
          rc = vips_heifsave(image, file.c_str(), "compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, nullptr);
        else if (ext_ == ".avif")
          rc = vips_heifsave(image, file.c_str(), "compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1, nullptr);
        else if (ext_ == ".bmp") {
          TBitmap32 b;
          LoadImageFile32(b, p);
          SaveBitmap32(b, file);
          rc = 0;
        } else
          rc = vips_image_write_to_file(image, file.c_str(), nullptr);
        g_object_unref(image);
      }
      if (rc != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), vips_error_buffer());
        std::exit(1);
      }
    }
    out.push_back(file.string());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zb_bench_photos";
  const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
  const std::vector<std::string> photos = bench::PhotoFolder(dir, count);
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

  // Per format, on the same pictures.
  const int formatCount = std::min(count, argc > 3 ? std::atoi(argv[3]) : 60);
  if (formatCount <= 0) return 0;
  StartVips();
  const std::vector<std::string> sample(photos.begin(), photos.begin() + formatCount);
  const fs::path formats = fs::temp_directory_path() / "zb_bench_index_formats";
  std::printf("\n%d of the photos in each format (%s), one thread, reduced decoding, no cache\n",
              formatCount, formats.string().c_str());
  const auto rate = [&](const std::vector<std::string>& files) {
    TLibInfo info;
    TIndexOptions options;
    options.Threads = 1;
    options.UseCache = false;
    const double t = Seconds([&] { BuildIndex(info, files, NoProgress(), options); });
    if (info.SkippedCount() > 0) std::printf("  (%d skipped)\n", info.SkippedCount());
    return formatCount / t;
  };
  const double jpeg = rate(sample);
  std::printf("  %-5s %8.1f photos/s\n", "JPEG", jpeg);
  for (const char* ext : {".bmp", ".png", ".webp", ".tif", ".heic", ".avif"}) {
    const std::vector<std::string> files = Converted(sample, formats / (ext + 1), ext);
    std::uintmax_t bytes = 0;
    for (const std::string& f : files) bytes += fs::file_size(f);
    const double r = rate(files);
    std::printf("  %-5s %8.1f photos/s, %.2f x JPEG's, %5.0f KB a photo", ImageFileTypeName(DetectImageFileType(files[0])),
                r, r / jpeg, double(bytes) / formatCount / 1024);
    if (std::string(ext) != ".bmp") {
      // libvips alone: the whole picture decoded into memory, on one thread.
      vips_concurrency_set(1);
      const double alone = Seconds([&] {
        for (const std::string& f : files) {
          VipsImage* image = vips_image_new_from_file(f.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
          std::size_t size = 0;
          if (image) g_free(vips_image_write_to_memory(image, &size));
          if (image) g_object_unref(image);
        }
      });
      std::printf(", libvips alone %.1f photos/s", formatCount / alone);
    }
    std::printf("\n");
  }
  return 0;
}
