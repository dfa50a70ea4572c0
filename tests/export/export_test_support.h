// SPDX-License-Identifier: GPL-3.0-or-later
// What the export tests share: a mosaic-like test picture, pictures read
// back through libvips as R, G, B bytes, and their comparison; the browser
// and the results of browser_check.py.
#pragma once

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "export/vips_support.h"
#include "imaging/bitmap32.h"

namespace zb::testing {

struct TRgbPicture {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Pixels;  // R, G, B rows
  double XRes = 0, YRes = 0;         // pixels per millimetre
  bool HasIcc = false;
};

// Cells of plain colours with soft gradients inside, like a mosaic seen
// from afar, and a thin light frame: JPEG keeps it well, and every pixel
// depends on its place.
inline TColor32 TestMosaicPixel(int x, int y) {
  const int cx = x / 24, cy = y / 18;
  const int r = (cx * 53 + cy * 17) % 200 + 20 + (x % 24);
  const int g = (cx * 29 + cy * 71) % 200 + 20 + (y % 18);
  const int b = (cx * 11 + cy * 37) % 180 + 40;
  return Color32(r, g, b);
}

inline TBitmap32 TestMosaic(int width, int height) {
  TBitmap32 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, TestMosaicPixel(x, y));
  return b;
}

inline TRgbPicture RgbOf(const TBitmap32& b) {
  TRgbPicture p;
  p.Width = b.Width();
  p.Height = b.Height();
  p.Pixels.reserve(std::size_t(p.Width) * p.Height * 3);
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      const TColor32 c = b.Pixel(x, y);
      p.Pixels.push_back(std::uint8_t(c >> 16));
      p.Pixels.push_back(std::uint8_t(c >> 8));
      p.Pixels.push_back(std::uint8_t(c));
    }
  return p;
}

inline TRgbPicture FromVips(VipsImage* image) {
  TRgbPicture p;
  p.Width = image->Xsize;
  p.Height = image->Ysize;
  p.XRes = image->Xres;
  p.YRes = image->Yres;
  p.HasIcc = vips_image_get_typeof(image, VIPS_META_ICC_NAME) != 0;
  VipsImage* rgb = nullptr;
  if (image->Bands == 4) {
    if (vips_extract_band(image, &rgb, 0, "n", 3, nullptr) != 0) return p;
  } else {
    rgb = image;
    g_object_ref(rgb);
  }
  std::size_t size = 0;
  void* data = vips_image_write_to_memory(rgb, &size);
  if (data) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    p.Pixels.assign(bytes, bytes + size);
    g_free(data);
  }
  g_object_unref(rgb);
  return p;
}

inline TRgbPicture ReadBack(const std::filesystem::path& file) {
  EnsureVips();
  VipsImage* image = vips_image_new_from_file(file.c_str(), nullptr);
  if (!image) {
    ADD_FAILURE() << "libvips cannot read " << file << ": " << vips_error_buffer();
    vips_error_clear();
    return {};
  }
  TRgbPicture p = FromVips(image);
  g_object_unref(image);
  return p;
}

// Peak signal-to-noise ratio in dB over all samples; infinity when equal.
inline double Psnr(const TRgbPicture& a, const TRgbPicture& b) {
  if (a.Pixels.size() != b.Pixels.size() || a.Pixels.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
    const double d = double(a.Pixels[i]) - double(b.Pixels[i]);
    sum += d * d;
  }
  if (sum == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.Pixels.size())));
}

// The installed Chromium, or empty.
inline std::string FindChromium() {
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"})
    if (::access(name, X_OK) == 0) return name;
  return {};
}

// The key=value lines browser_check.py printed into `file`.
inline std::map<std::string, std::string> ReadResults(const std::filesystem::path& file) {
  std::map<std::string, std::string> r;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return r;
}

}  // namespace zb::testing
