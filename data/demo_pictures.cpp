// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "paint.h"

namespace zb::gen {
namespace {

// Paints the demo pictures from formulas, one colour per pixel. A library picture seeds its own
// generator from its set and number, takes a base colour, chooses a painter by the number modulo 8
// or 6, draws that painter's parameters and hands PaintPixels a function from point to colour.
// Shapes are signed distances, negative inside, which Coverage turns into blending weights. The
// shared generator is used only before the pixel loop, and moving or adding a draw changes the
// values drawn after it. The main image uses no random numbers and layers a fixed scene from back
// to front.
constexpr double kPi = 3.14159265358979323846;

// Seeds that keep the picture sets apart.
constexpr std::uint64_t kColourSeed = 0xC0105;
constexpr std::uint64_t kShapeSeed = 0x5A4E5;
constexpr std::uint64_t kTileSeed = 0x711E5;

// Samples at pixel centres, so the first pixel asks for the colour at (0.5, 0.5). Painters that
// need one value per pixel rely on this: int(x) gives back the column and int(y) the row.
template <class F>
void PaintPixels(TBitmap32& picture, F colourAt) {
  for (int y = 0; y < picture.Height(); ++y) {
    TColor32* line = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x) line[x] = ToColor32(colourAt(x + 0.5, y + 0.5));
  }
}

// Shifts and noise can push a channel out of range, for example 250 + 14; this brings it back to
// 0..255.
TRgb Clamped(const TRgb& c) {
  return {std::clamp(c.r, 0.0, 255.0), std::clamp(c.g, 0.0, 255.0), std::clamp(c.b, 0.0, 255.0)};
}

// A channel value from an even spread over 0..1, stretched a little past both
// ends so that the darkest, lightest and fully saturated colours occur too.
double SpreadChannel(double h) { return Clamp01((h - 0.5) * 1.12 + 0.5) * 255; }

// The base colour of picture `index` of a set: points of a Halton sequence
// over the colour cube, and on every seventh picture a grey whose levels
// spread over black to white.
TRgb BaseColour(int index, std::uint32_t sequenceStart) {
  // Greys are numbered on their own: picture 3 takes Halton term 1, picture 10 takes term 2. They
  // ignore sequenceStart, so equal indices give the same grey in all three sets. As 7 shares no
  // factor with 8 or 6, the greys pass through every kind of painting in turn.
  if (index % 7 == 3) return Grey(SpreadChannel(Halton(std::uint32_t(index / 7 + 1), 2)));
  // The + 1 skips term 0, which is zero in every base and would give black. The starts 0, 4096 and
  // 8192 keep the sets on separate stretches of the sequence while indices stay below 4096.
  const std::uint32_t n = sequenceStart + std::uint32_t(index) + 1;
  return {SpreadChannel(Halton(n, 2)), SpreadChannel(Halton(n, 3)), SpreadChannel(Halton(n, 5))};
}

// A colour near `c`: a common lightness shift plus a smaller shift per channel.
TRgb Near(const TRgb& c, TRandom& rnd, double light, double hue) {
  // The shift l is shared by the channels and moves the lightness; the separate draws move the
  // hue. With light 60 and hue 30 a channel moves by at most 90. Braces evaluate left to right, so
  // r, g and b receive their draws in a fixed order.
  const double l = rnd.Range(-light, light);
  return Clamped({c.r + l + rnd.Range(-hue, hue), c.g + l + rnd.Range(-hue, hue),
                  c.b + l + rnd.Range(-hue, hue)});
}

TRgb Lighter(const TRgb& c, double t) { return Mix(c, Grey(255), t); }
TRgb Darker(const TRgb& c, double t) { return Scale(c, 1 - t); }

// A second colour for shapes on `bg`: tone on tone, the opposite colour, or
// an unrelated one.
TRgb ContrastColour(const TRgb& bg, TRandom& rnd) {
  // Case 0 moves away from the nearer end of the scale: a background with luma above 128 gets a
  // darker shape, another one a lighter shape.
  switch (rnd.Below(4)) {
    case 0:
      return Luma(bg) > 128 ? Darker(bg, rnd.Range(0.35, 0.7)) : Lighter(bg, rnd.Range(0.3, 0.6));
    case 1:
      return Clamped(Near({255 - bg.r, 255 - bg.g, 255 - bg.b}, rnd, 20, 20));
    case 2:
      return Near(bg, rnd, 70, 50);
    default:
      return {rnd.Range(0, 255), rnd.Range(0, 255), rnd.Range(0, 255)};
  }
}

// A repeatable random value for a lattice point: each call builds a fresh generator from seed and
// coordinates and asks it once. Noise cells that share a corner therefore agree on its value. The
// casts through uint32_t give negative coordinates a defined value; -1 becomes 4294967295.
double Hash01(int x, int y, std::uint64_t seed) {
  TRandom r(seed ^ (std::uint64_t(std::uint32_t(x)) * 0x9E3779B97F4A7C15ull) ^
            (std::uint64_t(std::uint32_t(y)) * 0xC2B2AE3D27D4EB4Full));
  return r.Uniform();
}

// Blends the values of the four lattice points around (x, y), first along x on both rows, then
// along y. At x = 2.5 columns 2 and 3 weigh the same. A plain cast instead of floor would turn
// -0.5 into 0 and pick the wrong cell. SmoothStep levels the weights near lattice lines, which
// hides creases between cells.
double ValueNoise(double x, double y, std::uint64_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  const double tx = SmoothStep(0, 1, x - fx), ty = SmoothStep(0, 1, y - fy);
  const double a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
  const double c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal noise 0..1 of a few octaves.
double Fbm(double x, double y, std::uint64_t seed, int octaves) {
  // Each octave has half the amplitude and about twice the frequency of the one before, with its
  // own seed. The factor 2.03 keeps the finer lattices from lining up with the first. Dividing by
  // the summed amplitudes, 1.875 for four octaves, keeps the range; octaves must be at least 1 or
  // this is zero over zero.
  double sum = 0, amplitude = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * ValueNoise(x, y, seed + std::uint64_t(o) * 7919);
    total += amplitude;
    amplitude *= 0.5;
    x *= 2.03;
    y *= 2.03;
  }
  return sum / total;
}

// Signed distance to a band pattern along `t`: bands of width `width` every
// `period`, negative inside a band.
double BandDistance(double t, double period, double width) {
  // floor folds t into 0..period for negative t too. With period 10 and width 4, t = 13 gives s =
  // 3 and distance -1, while t = -1 gives s = 9 and distance 1, measured to the next band. period
  // must be positive and width smaller than it.
  const double s = t - period * std::floor(t / period);
  return s < width ? -std::min(s, width - s) : std::min(s - width, period - s);
}

// Signed distance (outside exact up to the corners) to the triangle a, b, c.
double TriangleDistance(double x, double y, const std::array<double, 6>& p) {
  // p holds x and y of the three corners in turn. The distance is the largest of the distances to
  // the three edge lines, so it is negative only where the point is behind all of them. The
  // centroid (cx, cy) is always inside and tells which way a normal must point, so either winding
  // works. Corners must differ, since len divides.
  double d = -1e9;
  const double cx = (p[0] + p[2] + p[4]) / 3, cy = (p[1] + p[3] + p[5]) / 3;
  for (int i = 0; i < 3; ++i) {
    const double ax = p[2 * i], ay = p[2 * i + 1];
    const double bx = p[(2 * i + 2) % 6], by = p[(2 * i + 3) % 6];
    double nx = by - ay, ny = ax - bx;
    const double len = std::hypot(nx, ny);
    nx /= len;
    ny /= len;
    if ((cx - ax) * nx + (cy - ay) * ny > 0) {  // make the normal point outwards
      nx = -nx;
      ny = -ny;
    }
    d = std::max(d, (x - ax) * nx + (y - ay) * ny);
  }
  return d;
}

// Gentle light from the top left over a whole picture, as on a photograph.
TRgb Vignette(const TRgb& c, double u, double v, double strength) {
  // The factor is 1 at the centre. With strength 0.15 it runs from 1.075 at the top left corner to
  // 0.925 at the bottom right.
  const double f = 1 + strength * (0.5 - 0.6 * u - 0.4 * v);
  return Clamped(Scale(c, f));
}

// ---- colour library -------------------------------------------------------

}  // namespace

TDemoPicture ColourPhoto(int index, int w, int h) {
  TRandom rnd(SeedOf(kColourSeed, std::uint64_t(index)));
  const TRgb base = BaseColour(index, 0);
  // Drawn for kinds without noise as well, so the draws below start at the same place in the
  // sequence whichever case runs.
  const std::uint64_t noiseSeed = rnd.Next();
  // Feature sizes are fractions of the shorter side, so upright and landscape pictures of the same
  // size share one scale.
  const double m = std::min(w, h);
  TDemoPicture out{TBitmap32(w, h), {}};
  TBitmap32& pic = out.Picture;

  switch (index % 8) {
    case 0: {
      out.Kind = "gradient";
      const TRgb a = Near(base, rnd, 60, 30), b = Near(base, rnd, 60, 30);
      const double angle = rnd.Range(0, 2 * kPi), ca = std::cos(angle), sa = std::sin(angle);
      // Half the extent of the picture along the gradient direction. It makes t run from -1 to 1
      // between the outermost corners: at angle 0 and w = 160, reach is 80 and t is -1 at the left
      // edge.
      const double reach = 0.5 * (std::abs(ca) * w + std::abs(sa) * h);
      PaintPixels(pic, [&](double x, double y) {
        const double t = ((x - w / 2.0) * ca + (y - h / 2.0) * sa) / reach;
        return Mix(a, b, Clamp01(0.5 + 0.5 * t));
      });
      break;
    }
    case 1: {
      out.Kind = "glow";
      // Dark bases mostly get a light centre and light bases mostly a dark one, but one time in
      // five it is the other way round.
      const bool light = Luma(base) < 150 ? rnd.Chance(0.8) : rnd.Chance(0.2);
      const TRgb centre = light ? Lighter(base, rnd.Range(0.3, 0.6)) : Darker(base, 0.5);
      const TRgb edge = Near(base, rnd, 25, 15);
      const double cx = rnd.Range(0.25, 0.75) * w, cy = rnd.Range(0.25, 0.75) * h;
      const double radius = rnd.Range(0.5, 0.9) * m;
      PaintPixels(pic, [&](double x, double y) {
        return Mix(centre, edge, SmoothStep(0, 1, std::hypot(x - cx, y - cy) / radius));
      });
      break;
    }
    case 2: {
      out.Kind = "clouds";
      const TRgb a = Near(base, rnd, 50, 30), b = Near(base, rnd, 50, 30);
      const double scale = rnd.Range(2.5, 5) / m;
      PaintPixels(pic, [&](double x, double y) {
        // Averaged octaves gather around 0.5, so the narrower range 0.25..0.75 is stretched to
        // bring out both colours.
        return Mix(a, b, SmoothStep(0.25, 0.75, Fbm(x * scale, y * scale, noiseSeed, 4)));
      });
      break;
    }
    case 3: {
      out.Kind = "waves";
      const TRgb a = Near(base, rnd, 45, 25), b = Near(base, rnd, 45, 25);
      const double angle = rnd.Range(0, kPi), ca = std::cos(angle), sa = std::sin(angle);
      const double freq = rnd.Range(2, 6) * 2 * kPi / m, wobble = rnd.Range(0.5, 3) * 2 * kPi / m;
      PaintPixels(pic, [&](double x, double y) {
        // The first term runs along the wave direction, 2 to 6 periods over the shorter side. The
        // second depends on the coordinate across it and shifts the phase by up to 1.5 radians,
        // which bends the crests.
        const double t = (x * ca + y * sa) * freq + 1.5 * std::sin((x * sa - y * ca) * wobble);
        return Mix(a, b, 0.5 + 0.5 * std::sin(t));
      });
      break;
    }
    case 4: {
      out.Kind = "plasma";
      const double f1 = rnd.Range(3, 8) / m, f2 = rnd.Range(3, 8) / m, f3 = rnd.Range(2, 6) / m;
      const double p1 = rnd.Range(0, 6.3), p2 = rnd.Range(0, 6.3), p3 = rnd.Range(0, 6.3);
      const double depth = rnd.Range(25, 55);
      PaintPixels(pic, [&](double x, double y) {
        const double s1 = std::sin(x * f1 + p1), s2 = std::sin(y * f2 + p2);
        // Feeding s1 into the phase of s3 distorts the diagonal waves. Each channel then averages
        // a different pair of the three sines, so it strays from base by at most depth.
        const double s3 = std::sin((x + y) * f3 + p3 + s1);
        return Clamped({base.r + depth * (s1 + s3) / 2, base.g + depth * (s2 + s1) / 2,
                        base.b + depth * (s3 + s2) / 2});
      });
      break;
    }
    case 5: {
      out.Kind = "grain";
      const double amount = rnd.Range(4, 14);
      PaintPixels(pic, [&](double x, double y) {
        const double n = (Hash01(int(x), int(y), noiseSeed) - 0.5) * 2 * amount;
        return Vignette(Clamped({base.r + n, base.g + n, base.b + n}), x / w, y / h, 0.15);
      });
      break;
    }
    case 6: {
      out.Kind = "horizon";
      const TRgb top = Lighter(Near(base, rnd, 30, 30), 0.25);
      const TRgb bottom = Darker(Near(base, rnd, 30, 30), 0.3);
      const double line = rnd.Range(0.4, 0.7) * h, seed2 = rnd.Range(0, 100);
      PaintPixels(pic, [&](double x, double y) {
        // line lies between 0.4 h and 0.7 h and the wave adds at most 0.06 h, so edge stays within
        // 0.34 h..0.76 h and both divisions below have a positive divisor. Sky and ground both
        // reach base at the edge, so the colours meet there without a jump.
        const double edge = line + 0.06 * h * std::sin(x / w * 5 + seed2);
        const TRgb sky = Mix(top, base, Clamp01(y / edge));
        const TRgb ground = Mix(base, bottom, Clamp01((y - edge) / (h - edge)));
        return Mix(sky, ground, Coverage(edge - y));
      });
      break;
    }
    default: {
      out.Kind = "marble";
      const TRgb vein = Luma(base) > 128 ? Darker(base, 0.45) : Lighter(base, 0.45);
      const double freq = rnd.Range(3, 7) / m, turbulence = rnd.Range(3, 6);
      const double scale = 4 / m;
      PaintPixels(pic, [&](double x, double y) {
        const double t =
            std::sin((x + y) * freq + turbulence * Fbm(x * scale, y * scale, noiseSeed, 4));
        // The high power leaves veins only where the sine is near zero: a value of 0.1 gives
        // weight 0.53, a value of 0.5 only 0.016.
        return Mix(base, vein, std::pow(1 - std::abs(t), 6));
      });
      break;
    }
  }
  return out;
}

// ---- shape library --------------------------------------------------------

TDemoPicture ShapePhoto(int index, int w, int h) {
  TRandom rnd(SeedOf(kShapeSeed, std::uint64_t(index)));
  const TRgb bg = BaseColour(index, 4096);
  const TRgb fg = ContrastColour(bg, rnd);
  const double m = std::min(w, h);
  TDemoPicture out{TBitmap32(w, h), {}};
  TBitmap32& pic = out.Picture;
  // Backgrounds get a faint gradient so that no two pictures are flat alike.
  const TRgb bg2 = Near(bg, rnd, 18, 8);
  // Takes both coordinates like the painters do, though the gradient runs only from top to bottom.
  auto background = [&](double, double y) { return Mix(bg, bg2, y / h); };

  switch (index % 8) {
    case 0: {
      out.Kind = "disc";
      const double r = rnd.Range(0.25, 0.45) * m;
      // The centre stays at least 0.6 r inside each border, so the border cuts off at most 0.4 r
      // of the disc.
      const double cx = rnd.Range(r * 0.6, w - r * 0.6), cy = rnd.Range(r * 0.6, h - r * 0.6);
      const TRgb shine = Lighter(fg, 0.25);
      PaintPixels(pic, [&](double x, double y) {
        const double d = DiscDistance(x, y, cx, cy, r);
        // The highlight sits r / 3 left of and above the centre. The far rim is about 1.47 r away
        // from it, so the fade over 1.4 r reaches plain fg there.
        const TRgb body =
            Mix(shine, fg, Clamp01(std::hypot(x - cx + r / 3, y - cy + r / 3) / (1.4 * r)));
        return Mix(background(x, y), body, Coverage(d));
      });
      break;
    }
    case 1: {
      out.Kind = "dots";
      struct Dot {
        double x, y, r;
        TRgb c;
      };
      std::vector<Dot> dots(std::size_t(3 + rnd.Below(7)));
      for (Dot& d : dots)
        d = {rnd.Range(0, w), rnd.Range(0, h), rnd.Range(0.06, 0.2) * m, Near(fg, rnd, 30, 20)};
      PaintPixels(pic, [&](double x, double y) {
        TRgb c = background(x, y);
        // Blended in list order, so later dots cover earlier ones.
        for (const Dot& d : dots) c = Mix(c, d.c, Coverage(DiscDistance(x, y, d.x, d.y, d.r)));
        return c;
      });
      break;
    }
    case 2: {
      out.Kind = "stripes";
      const double angle = rnd.Chance(0.5) ? rnd.Below(4) * kPi / 4 : rnd.Range(0, kPi);
      const double ca = std::cos(angle), sa = std::sin(angle);
      // width is at most 0.6 of period, which keeps the gap that BandDistance needs between bands.
      const double period = rnd.Range(0.12, 0.4) * m, width = period * rnd.Range(0.25, 0.6);
      PaintPixels(pic, [&](double x, double y) {
        return Mix(background(x, y), fg, Coverage(BandDistance(x * ca + y * sa, period, width)));
      });
      break;
    }
    case 3: {
      out.Kind = "rings";
      const double cx = rnd.Range(0.3, 0.7) * w, cy = rnd.Range(0.3, 0.7) * h;
      const double period = rnd.Range(0.1, 0.25) * m, width = period * rnd.Range(0.3, 0.6);
      PaintPixels(pic, [&](double x, double y) {
        // With the distance from (cx, cy) as its running coordinate, the band pattern becomes
        // concentric rings.
        return Mix(background(x, y), fg,
                   Coverage(BandDistance(std::hypot(x - cx, y - cy), period, width)));
      });
      break;
    }
    case 4: {
      out.Kind = "checks";
      const double size = rnd.Range(0.12, 0.34) * m;
      const double angle = rnd.Chance(0.6) ? 0 : rnd.Range(0, kPi / 2);
      const double ca = std::cos(angle), sa = std::sin(angle);
      PaintPixels(pic, [&](double x, double y) {
        const double dx = BandDistance(x * ca + y * sa, 2 * size, size);
        const double dy = BandDistance(-x * sa + y * ca, 2 * size, size);
        // Inside a check when inside exactly one of the two band sets.
        const bool inside = (dx < 0) != (dy < 0);
        // The nearest check border is the nearer of the two line sets. With dx = -5 and dy = 3 the
        // point is in one band set only, so it is inside a check, 3 from its edge, and the
        // distance is -3.
        const double edge = std::min(std::abs(dx), std::abs(dy));
        return Mix(background(x, y), fg, Coverage(inside ? -edge : edge));
      });
      break;
    }
    case 5: {
      out.Kind = "triangles";
      std::vector<std::array<double, 6>> triangles(std::size_t(1 + rnd.Below(3)));
      for (auto& t : triangles) {
        const double cx = rnd.Range(0.2, 0.8) * w, cy = rnd.Range(0.2, 0.8) * h;
        const double r = rnd.Range(0.3, 0.6) * m, a = rnd.Range(0, 2 * kPi);
        // Corners 120 degrees apart on a circle give an equilateral triangle, so no edge has zero
        // length in TriangleDistance.
        for (int i = 0; i < 3; ++i) {
          t[std::size_t(2 * i)] = cx + r * std::cos(a + i * 2 * kPi / 3);
          t[std::size_t(2 * i + 1)] = cy + r * std::sin(a + i * 2 * kPi / 3);
        }
      }
      const TRgb second = Near(fg, rnd, 40, 25);
      PaintPixels(pic, [&](double x, double y) {
        TRgb c = background(x, y);
        for (std::size_t i = 0; i < triangles.size(); ++i)
          c = Mix(c, i % 2 ? second : fg, Coverage(TriangleDistance(x, y, triangles[i])));
        return c;
      });
      break;
    }
    case 6: {
      out.Kind = "blocks";
      struct Block {
        double cx, cy, hw, hh;
        TRgb c;
      };
      std::vector<Block> blocks(std::size_t(2 + rnd.Below(5)));
      for (Block& b : blocks)
        b = {rnd.Range(0, w), rnd.Range(0, h), rnd.Range(0.08, 0.3) * m, rnd.Range(0.08, 0.3) * m,
             rnd.Chance(0.5) ? fg : Near(fg, rnd, 50, 40)};
      PaintPixels(pic, [&](double x, double y) {
        TRgb c = background(x, y);
        for (const Block& b : blocks)
          c = Mix(c, b.c, Coverage(BoxDistance(x, y, b.cx, b.cy, b.hw, b.hh, 2)));
        return c;
      });
      break;
    }
    default: {
      out.Kind = "split";
      const double angle = rnd.Range(0, 2 * kPi), ca = std::cos(angle), sa = std::sin(angle);
      const double shift = rnd.Range(-0.25, 0.25) * m, soft = rnd.Chance(0.3) ? 0.2 * m : 1;
      PaintPixels(pic, [&](double x, double y) {
        const double d = (x - w / 2.0) * ca + (y - h / 2.0) * sa - shift;
        // Both branches put fg on the negative side of d. A soft split blends over soft on either
        // side of the line, 24 pixels when m is 120; a sharp one uses the usual edge coverage.
        return Mix(background(x, y), fg, soft > 1 ? SmoothStep(-soft, soft, -d) : Coverage(d));
      });
      break;
    }
  }
  return out;
}

// ---- tiles ----------------------------------------------------------------

TDemoPicture TilePicture(int index, int size) {
  TRandom rnd(SeedOf(kTileSeed, std::uint64_t(index)));
  const TRgb base = BaseColour(index, 8192);
  const std::uint64_t noiseSeed = rnd.Next();
  TDemoPicture out{TBitmap32(size, size), {}};
  TBitmap32& pic = out.Picture;
  switch (index % 6) {
    case 0:
      out.Kind = "flat";
      pic.Clear(ToColor32(base));
      break;
    case 1: {
      out.Kind = "grain";
      const double amount = rnd.Range(3, 8);
      PaintPixels(pic, [&](double x, double y) {
        const double n = (Hash01(int(x), int(y), noiseSeed) - 0.5) * 2 * amount;
        return Clamped({base.r + n, base.g + n, base.b + n});
      });
      break;
    }
    case 2: {
      out.Kind = "linen";
      const double amount = rnd.Range(5, 10);
      PaintPixels(pic, [&](double x, double y) {
        // The sines repeat about every 3.3 pixels across and 2.7 down, which gives a woven look;
        // the hash adds up to 1.5 levels of grain either way.
        const double n = amount * (0.5 * std::sin(x * 1.9) + 0.5 * std::sin(y * 2.3)) +
                         3 * (Hash01(int(x), int(y), noiseSeed) - 0.5);
        return Clamped({base.r + n, base.g + n, base.b + n});
      });
      break;
    }
    case 3: {
      out.Kind = "shaded";
      const TRgb a = Lighter(base, 0.08), b = Darker(base, 0.1);
      // The weight grows along the diagonal from 0 at the top left corner to 1 at the bottom
      // right.
      PaintPixels(pic, [&](double x, double y) { return Mix(a, b, (x + y) / (2.0 * size)); });
      break;
    }
    case 4: {
      out.Kind = "marble";
      const TRgb vein = Luma(base) > 128 ? Darker(base, 0.15) : Lighter(base, 0.15);
      const double scale = 3.0 / size;
      PaintPixels(pic, [&](double x, double y) {
        const double t = std::sin((x - y) * 0.08 + 5 * Fbm(x * scale, y * scale, noiseSeed, 3));
        return Mix(base, vein, std::pow(1 - std::abs(t), 4));
      });
      break;
    }
    default: {
      out.Kind = "speckle";
      const TRgb speck = Luma(base) > 128 ? Darker(base, 0.2) : Lighter(base, 0.2);
      PaintPixels(pic, [&](double x, double y) {
        // Compares a per-pixel value in 0..1 with 0.04, so about one pixel in 25 becomes a speck,
        // some 164 on a 64 x 64 tile.
        return Hash01(int(x), int(y), noiseSeed) < 0.04 ? speck : base;
      });
      break;
    }
  }
  return out;
}

// ---- main image -----------------------------------------------------------

namespace {

// A bump of height 1 at centre that falls to about 0.37 at a distance of width.
double Gauss(double x, double centre, double width) {
  const double t = (x - centre) / width;
  return std::exp(-t * t);
}

// The scene in design units of 800 x 600; `px` is the size of one picture
// pixel in those units (for the edge coverage).
TRgb Landscape(double X, double Y, double px) {
  // Coverage expects pixels, so distances in design units are divided by px. At half size px is 2,
  // and a point one unit outside an edge counts as half a pixel.
  auto cover = [px](double d) { return Coverage(d / px); };
  auto over = [](TRgb& c, const TRgb& paint, double alpha) { c = Mix(c, paint, alpha); };

  // Sky, light towards the horizon, warm around the sun.
  TRgb c = Mix({38, 86, 178}, {196, 220, 244}, std::pow(Clamp01(Y / 380), 1.3));
  const double sunX = 620, sunY = 125, sunR = 50;
  const double sunDist = std::hypot(X - sunX, Y - sunY);
  // max keeps the glow at its full 0.65 within the sun's radius; 70 units beyond the rim it has
  // dropped to about 0.24.
  over(c, {255, 226, 160}, 0.65 * std::exp(-std::max(0.0, sunDist - sunR) / 70));
  over(c, {255, 238, 130}, cover(sunDist - sunR));

  // Clouds: soft unions of discs with a flat bottom.
  struct Puff {
    double x, y, r;
  };
  static const Puff kClouds[] = {{140, 128, 26}, {175, 112, 38}, {220, 100, 46},
                                 {265, 114, 36}, {300, 126, 24}, {420, 70, 20},
                                 {450, 58, 28},  {486, 64, 24},  {512, 74, 16}};
  double cloud = 1e9;
  for (const Puff& p : kClouds) cloud = std::min(cloud, DiscDistance(X, Y, p.x, p.y, p.r));
  // Intersects the union of discs with a half plane to cut the bottoms flat, at 140 for the left
  // cloud and 84 for the right. X = 380 lies in the gap between them, so neither is cut at the
  // wrong height.
  cloud = std::max(cloud, Y - (X < 380 ? 140 : 84));
  over(c, Mix({252, 252, 255}, {214, 222, 236}, Clamp01((Y - 70) / 70)),
       0.95 * Clamp01(0.5 - cloud / 3));

  // Mountains far away, bluish, with snow on the high peak.
  const double peak = std::max(0.0, 1 - std::abs(X - 520) / 190);
  const double ridge = 322 + 14 * std::sin(X / 70 + 1) + 8 * std::sin(X / 29 + 2) -
                       130 * peak * peak - 45 * Gauss(X, 110, 120);
  const TRgb rock = Mix({150, 162, 196}, {118, 132, 172}, Clamp01((Y - 200) / 160));
  // Smaller Y is higher. The ridge reaches about 211 at X = 520, above the wavy snow line near
  // 236, but only about 281 at X = 110, so the left mountain stays bare.
  const TRgb mountain = Mix(rock, {240, 244, 252}, SmoothStep(236 + 6 * std::sin(X / 9), 226, Y));
  over(c, mountain, cover(ridge - Y));

  // Back hill.
  const double back = 392 - 30 * std::sin(X / 150 + 0.6) - 12 * std::sin(X / 57);
  over(c, Mix({124, 178, 88}, {86, 146, 62}, Clamp01((Y - back) / 120)), cover(back - Y));

  // A small tree on the back hill.
  const double smallTreeGround = 392 - 30 * std::sin(690.0 / 150 + 0.6) - 12 * std::sin(690.0 / 57);
  // smallTreeGround repeats the back hill formula at X = 690, the middle of the trunk. Change both
  // together, or the tree leaves the ground.
  over(c, {96, 70, 44}, cover(BoxDistance(X, Y, 690, smallTreeGround - 14, 4, 16)));
  over(c, Mix({70, 140, 60}, {40, 100, 40}, Clamp01((X - 675) / 30)),
       cover(DiscDistance(X, Y, 690, smallTreeGround - 40, 20)));

  // Front hill with the path.
  const double front = 476 - 78 * Gauss(X, 250, 250) - 8 * std::sin(X / 45);
  TRgb grass = Mix({84, 164, 58}, {40, 110, 30}, Clamp01((Y - front) / 170));
  // The path widens and drifts right as it comes nearer: centre 262 and half width 12 at Y = 410,
  // centre 433 and half width about 54 at Y = 600.
  const double pathCentre = 262 + (Y - 410) * 0.9, pathHalf = 12 + (Y - 410) * 0.22;
  if (Y > 408) over(grass, {206, 184, 132}, cover(std::abs(X - pathCentre) - pathHalf));
  // The path was mixed into grass first, so the outline of the hill clips both at once.
  over(c, grass, cover(front - Y));

  // House: chimney, walls, roof, door, windows.
  over(c, {150, 70, 56}, cover(BoxDistance(X, Y, 302, 278, 10, 26)));
  over(c, Mix({240, 222, 178}, {214, 192, 146}, Clamp01((X - 190) / 140)),
       cover(BoxDistance(X, Y, 260, 362, 70, 50)));
  const double roof = TriangleDistance(X, Y, {172, 316, 348, 316, 260, 236});
  over(c, Mix({196, 66, 48}, {150, 44, 34}, Clamp01((Y - 236) / 80)), cover(roof));
  over(c, {98, 62, 36}, cover(BoxDistance(X, Y, 260, 384, 15, 28, 3)));
  for (double wx : {220.0, 300.0}) {
    over(c, {250, 250, 246}, cover(BoxDistance(X, Y, wx, 350, 17, 17)));
    over(c, Mix({168, 210, 240}, {120, 170, 214}, Clamp01((Y - 336) / 28)),
         cover(BoxDistance(X, Y, wx, 350, 13, 13)));
    // Distance to a cross of bars 3 units thick. The max in the next line intersects it with the
    // pane, so the bars end at the frame.
    const double bars = std::min(std::abs(X - wx), std::abs(Y - 350)) - 1.5;
    over(c, {250, 250, 246}, cover(std::max(bars, BoxDistance(X, Y, wx, 350, 13, 13))));
  }

  // Tree beside the house.
  over(c, {104, 72, 42}, cover(BoxDistance(X, Y, 470, 380, 9, 46)));
  // The minimum joins the three discs into one outline that is blended once, so no seams show
  // where they overlap.
  double crown = 1e9;
  for (const Puff& p : {Puff{470, 296, 50}, Puff{434, 322, 36}, Puff{506, 322, 36}})
    crown = std::min(crown, DiscDistance(X, Y, p.x, p.y, p.r));
  const double lit = Clamp01(std::hypot(X - 450, Y - 270) / 110);
  over(c, Mix({84, 168, 70}, {30, 96, 36}, lit), cover(crown));
  return c;
}

}  // namespace

TBitmap32 DemoMainImage(int width, int height) {
  TBitmap32 picture(width, height);
  // The axes scale separately, so a size that is not 4:3 stretches the scene. The larger factor
  // serves as pixel size for edges in both directions.
  const double sx = 800.0 / width, sy = 600.0 / height;
  PaintPixels(picture,
              [&](double x, double y) { return Landscape(x * sx, y * sy, std::max(sx, sy)); });
  return picture;
}

}  // namespace zb::gen
