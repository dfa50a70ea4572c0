// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of random pixels (alpha too) for tests that compare two ways of
// computing the same thing.
#pragma once

#include <random>

#include "imaging/bitmap32.h"

namespace zb::testing {

inline TBitmap32 RandomBitmap(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, TColor32(rng()));
  return b;
}

}  // namespace zb::testing
