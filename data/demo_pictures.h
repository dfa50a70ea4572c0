// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the demo libraries and the demo main image, painted from
// a picture number alone, so every build makes the same files.
#pragma once

#include <string>

#include "imaging/bitmap32.h"

namespace zb::gen {

struct TDemoPicture {
  TBitmap32 Picture;
  std::string Kind;  // what is painted, part of the file name ("gradient", "rings", ...)
};

// Picture `index` (0, 1, ...) of the colour library: gradients, glows,
// clouds, waves and other smooth textures around one base colour. The base
// colours of the pictures spread evenly over the colour cube, with every
// seventh picture grey.
TDemoPicture ColourPhoto(int index, int width, int height);

// Picture `index` of the shape library: discs, dots, stripes, rings,
// checks, triangles, blocks and split fields on a background colour that
// spreads like the one of ColourPhoto.
TDemoPicture ShapePhoto(int index, int width, int height);

// Tile `index`: one colour, flat or lightly textured.
TDemoPicture TilePicture(int index, int size);

// A landscape with sky, sun, clouds, mountains, hills, a house and trees.
TBitmap32 DemoMainImage(int width, int height);

}  // namespace zb::gen
