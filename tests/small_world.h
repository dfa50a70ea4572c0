// SPDX-License-Identifier: GPL-3.0-or-later
// What the small test worlds of the render, viewer and window tests share:
// photos saved alternately as BMP and JPEG, a main image of sea, grass and
// sun, a catalogue of one mask with a two-layer pattern (square cells with
// round ones half a cell off above them), and the settings of a 320 x 240
// mosaic of 16 x 16 cells made from them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "model/project.h"

namespace zb::testing {

// GCC 12 warns, falsely, of overlapping copies inside std::string's
// operators where it inlines them into WritePhotos (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// Saves `count` photos made by `photo(i)` as DIR/p<i>.bmp (even i) or
// DIR/p<i>.jpg (odd i); returns their paths.
template <class MakePhoto>
std::vector<std::string> WritePhotos(const std::filesystem::path& dir, int count, MakePhoto photo) {
  std::filesystem::create_directories(dir);
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    const std::filesystem::path f = dir / ("p" + std::to_string(i) + (i % 2 ? ".jpg" : ".bmp"));
    const TBitmap32 p = photo(i);
    if (i % 2)
      SaveJpeg(p, f, 90);
    else
      SaveBitmap32(p, f);
    paths.push_back(f.string());
  }
  return paths;
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

// A 200 x 150 main image: blue sea, green grass below, a yellow sun.
inline std::filesystem::path WriteBeachImage(const std::filesystem::path& file) {
  TBitmap32 main(200, 150, Color32(30, 90, 200));
  main.FillRect(TRect{0, 100, 200, 150}, Color32(40, 160, 40));
  main.FillRect(TRect{120, 20, 160, 60}, Color32(250, 230, 40));
  std::filesystem::create_directories(file.parent_path());
  SaveBitmap32(main, file);
  return file;
}

// MASKS/patterndefine.ini with mask 1 "Round", pattern 1 "Gaps filled".
inline void WriteRoundMaskCatalogue(const std::filesystem::path& masks) {
  TBitmap32 mask(32, 32, Color32(0, 0, 0));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 256) mask.SetPixel(x, y, Color32(255, 255, 255));
  std::filesystem::create_directories(masks);
  SaveBitmap32(mask, masks / "round.bmp");
  SaveBitmap32(TBitmap32(8, 8, Color32(255, 255, 255)), masks / "square.bmp");
  std::ofstream(masks / "patterndefine.ini", std::ios::binary)
      << ("[brief]\nmaskcount=1\n[mask1]\nmaskname=Round\npatterncount=1\n"
          "[mask1,pat1]\npatternname=Gaps filled\nlayercount=2\n"
          "[mask1,pat1,layer1]\nmaskimage=square.bmp\n"
          "[mask1,pat1,layer2]\nmaskimage=round.bmp\nHorzOffset=0.5\nVertOffset=0.5\n");
}

// A mode window's settings for a 320 x 240 mosaic of 16 x 16 cells at 150
// ppi with a 2-pixel border, on pages of pageWidth x pageHeight (0: one
// page), with mask 1 and pattern 1.
inline TzbProject07 SmallMosaicSettings(const std::filesystem::path& mainImage, int pageWidth = 0,
                                        int pageHeight = 0) {
  TzbProject07 working;
  working.OrgMainimageFilename = working.MainimageFilename = mainImage.string();
  working.MainImageLoaded = 1;
  working.MosaicWidth = 320;
  working.MosaicHeight = 240;
  working.CellWidth = working.CellHeight = 16;
  working.PageWidth = pageWidth ? pageWidth : 320;
  working.PageHeight = pageHeight ? pageHeight : 240;
  working.Ppi = 150;
  working.BorderSize = 2;
  working.RandomLevel = 3;
  working.MaskIndex = working.PatternIndex = 1;
  return working;
}

}  // namespace zb::testing
