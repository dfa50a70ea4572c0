// SPDX-License-Identifier: GPL-3.0-or-later
// Where a stored pixel goes when a picture is put upright from its EXIF
// orientation, shared by the decoders.
#pragma once

#include <utility>

namespace zb {

// Where the pixel (x, y) of a stored w x h picture goes once the picture is
// turned and mirrored from its EXIF orientation (2..8) to the one its owner
// sees; 1 leaves it where it is. Orientations 5..8 swap the sides.
inline std::pair<int, int> Upright(int orientation, int x, int y, int w, int h) {
  switch (orientation) {
    case 2: return {w - 1 - x, y};          // mirrored
    case 3: return {w - 1 - x, h - 1 - y};  // upside down
    case 4: return {x, h - 1 - y};          // mirrored upside down
    case 5: return {y, x};                  // transposed
    case 6: return {h - 1 - y, x};          // turned a quarter right
    case 7: return {h - 1 - y, w - 1 - x};  // transversed
    case 8: return {y, w - 1 - x};          // turned a quarter left
    default: return {x, y};
  }
}

}  // namespace zb
