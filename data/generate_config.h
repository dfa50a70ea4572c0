// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration that ships beside the programs, made at build time:
// the catalogue of cell shapes with its pictures, the curve files, the demo
// photo and tile libraries, a demo main image and the empty folders the
// programs open.
#pragma once

#include <filesystem>

namespace zb {

struct TShippedConfigOptions {
  int PhotosPerLibrary = 300;  // in each of the two photo libraries
  int TileCount = 60;          // in the tile library
};

// Writes below `programDir`:
//   masks/            patterndefine.ini, mask pictures, overview pictures
//   config/enhance/   default.ehc, default.amc (the project defaults) and the
//                     curve files listed in curves.txt
//   PhotoLibs/        "Demo Colours" and "Demo Shapes" (photo libraries) and
//                     "Demo Tiles" (tile library), each with libcfg.cfg and
//                     filelist.lst
//   demo/mainimage.jpg
//   projects/, toolkit/
//   zorbel.ini        the web addresses of zorbel's Help menu
// `dataSourceDir` holds masks.txt and curves.txt. Folders written here are
// replaced as a whole; the same sources always give the same files. A
// fault in a source or a file that cannot be written raises an exception
// naming it.
void GenerateShippedConfig(const std::filesystem::path& programDir,
                           const std::filesystem::path& dataSourceDir,
                           const TShippedConfigOptions& options = {});

}  // namespace zb
