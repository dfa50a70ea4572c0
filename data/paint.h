// SPDX-License-Identifier: GPL-3.0-or-later
// Small painting helpers for the generated pictures: colours in floating
// point, edge coverage from signed distances, and a seeded random source
// whose sequence is the same on every platform.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/bitmap32.h"

namespace zb::gen {

// Colour with channels 0..255 as floating point.
struct TRgb {
  double r = 0, g = 0, b = 0;
};

inline TRgb Mix(const TRgb& a, const TRgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline TRgb Scale(const TRgb& c, double f) { return {c.r * f, c.g * f, c.b * f}; }

inline TRgb Grey(double v) { return {v, v, v}; }

inline double Clamp01(double t) { return std::clamp(t, 0.0, 1.0); }

inline TColor32 ToColor32(const TRgb& c) {
  auto channel = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
  return Color32(channel(c.r), channel(c.g), channel(c.b));
}

inline double Luma(const TRgb& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// Share of a pixel covered by a shape whose signed distance (negative
// inside, in pixels) at the pixel centre is `d`.
inline double Coverage(double d) { return Clamp01(0.5 - d); }

// Smooth step between edge0 and edge1.
inline double SmoothStep(double edge0, double edge1, double x) {
  const double t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

// Signed distance to a box centred on (cx, cy) with half sides hw, hh and
// corner radius r.
inline double BoxDistance(double x, double y, double cx, double cy, double hw, double hh,
                          double r = 0) {
  const double qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - r;
}

inline double DiscDistance(double x, double y, double cx, double cy, double radius) {
  return std::hypot(x - cx, y - cy) - radius;
}

// splitmix64: a fixed sequence for a given seed, independent of the standard
// library's engines and distributions.
class TRandom {
 public:
  explicit TRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= value < 1.
  double Uniform() { return double(Next() >> 11) * 0x1.0p-53; }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // 0 .. n - 1.
  int Below(int n) { return int(Next() % std::uint64_t(n)); }
  bool Chance(double p) { return Uniform() < p; }

 private:
  std::uint64_t state_;
};

inline std::uint64_t SeedOf(std::uint64_t a, std::uint64_t b) {
  TRandom r(a * 0x2545F4914F6CDD1Dull + b);
  return r.Next();
}

// Radical inverse of `index` in `base`: an even spread over 0..1.
inline double Halton(std::uint32_t index, std::uint32_t base) {
  double f = 1, result = 0;
  while (index > 0) {
    f /= base;
    result += f * double(index % base);
    index /= base;
  }
  return result;
}

}  // namespace zb::gen
