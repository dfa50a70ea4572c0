// SPDX-License-Identifier: GPL-3.0-or-later
// The render engine's random generator: a 32-bit linear congruential
// generator. Random(n) advances the seed and returns the high 32 bits of
// seed x n, a value in 0 .. n - 1 (0 for n = 0).
#pragma once

#include <cstdint>

namespace zb {

class TRandom {
 public:
  explicit TRandom(std::uint32_t seed = 0) : seed_(seed) {}
  void Seed(std::uint32_t seed) { seed_ = seed; }
  std::uint32_t SeedValue() const { return seed_; }
  std::uint32_t Random(std::uint32_t n) {
    seed_ = seed_ * 134775813u + 1u;
    return std::uint32_t((std::uint64_t(seed_) * n) >> 32);
  }

 private:
  std::uint32_t seed_;
};

// The program's one generator, seeded from the clock on first use.
TRandom& RenderRandom();

}  // namespace zb
