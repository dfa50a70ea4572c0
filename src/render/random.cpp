// SPDX-License-Identifier: GPL-3.0-or-later
#include "random.h"

#include <chrono>

namespace zb {

TRandom& RenderRandom() {
  // The cast keeps the low 32 bits of the tick count, which change fastest.
  static TRandom random(std::uint32_t(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  return random;
}

}  // namespace zb
