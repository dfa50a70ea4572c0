// SPDX-License-Identifier: GPL-3.0-or-later
// Photographs for the benchmarks: texture, noise, edges and gradients, so
// they decode like real photos (flat pictures decode unrealistically fast).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"

namespace zb::bench {

// Texture, noise, edges and gradients: decodes like a real photograph.
inline TBitmap32 DetailedPhoto(int w, int h, unsigned seed) {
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

// `count` photos of 1600 x 1200 at JPEG quality 90 in `dir`, made on the first
// run and kept for later ones.
inline std::vector<std::string> DetailedPhotoFolder(const std::filesystem::path& dir, int count) {
  std::filesystem::create_directories(dir);
  std::vector<std::string> photos;
  for (int i = 0; i < count; ++i) {
    const std::filesystem::path file = dir / ("photo" + std::to_string(i) + ".jpg");
    if (!std::filesystem::exists(file)) SaveJpeg(DetailedPhoto(1600, 1200, unsigned(i)), file, 90);
    photos.push_back(file.string());
  }
  return photos;
}

// The first `count` JPEG files (by name) of a folder of real photographs
// (made by bench/make_photo_library.py), or, when the folder holds fewer,
// DetailedPhotoFolder's photos made there.
inline std::vector<std::string> PhotoFolder(const std::filesystem::path& dir, int count) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) found.push_back(e.path().string());
  }
  std::sort(found.begin(), found.end());
  if (int(found.size()) < count) return DetailedPhotoFolder(dir, count);
  found.resize(std::size_t(count));
  return found;
}

// The first `count` JPEG files (by path) of a folder and its sub-folders, as
// `--photos DIR --recursive` takes them; empty when it holds fewer.
inline std::vector<std::string> PhotoTree(const std::filesystem::path& dir, int count) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (it->is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) found.push_back(it->path().string());
  }
  std::sort(found.begin(), found.end());
  if (int(found.size()) < count) return {};
  found.resize(std::size_t(count));
  return found;
}

// A mask catalogue in `dir` with one pattern: a single layer of plain
// square cells.
inline void SquareMaskCatalogue(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  SaveBitmap32(TBitmap32(8, 8, Color32(255, 255, 255)), dir / "square.bmp");
  std::FILE* f = std::fopen((dir / "patterndefine.ini").c_str(), "wb");
  std::fputs("[brief]\nmaskcount=1\n[mask1]\nmaskname=Square\npatterncount=1\n"
             "[mask1,pat1]\npatternname=Plain\nlayercount=1\n"
             "[mask1,pat1,layer1]\nmaskimage=square.bmp\n", f);
  std::fclose(f);
}

}  // namespace zb::bench
