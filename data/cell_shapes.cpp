// SPDX-License-Identifier: GPL-3.0-or-later
#include "cell_shapes.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "imaging/image_files.h"
#include "imaging/resample.h"
#include "foundation/ini_file.h"
#include "model/mask_catalogue.h"
#include "model/pattern.h"
#include "paint.h"

namespace fs = std::filesystem;

namespace zb::gen {
namespace {

// Turns a text description of masks, their patterns and layers into a catalogue folder with an ini
// file and bitmaps. ReadMaskSource loads the text and ParseMaskSource builds and checks the tree,
// throwing with the source name on bad input; WriteMaskCatalogue then walks that tree and saves
// everything. InsideCellShape is the one geometric test behind both the stored mask pictures and
// the painted overviews, so a change to a shape shows in both. The file name helpers serve the ini
// entries as well as the saving, which keeps the two in step.
struct TShapeName {
  TCellShape Shape;
  const char* Name;
};

// Read in both directions, by CellShapeByName and CellShapeName. The names are also the words of
// the source text and parts of the file names, so changing one affects all of these.
constexpr std::array<TShapeName, 8> kShapeNames{{
    {TCellShape::Square, "square"},
    {TCellShape::Circle, "circle"},
    {TCellShape::Hexagon, "hexagon"},
    {TCellShape::Diamond, "diamond"},
    {TCellShape::RoundedSquare, "roundsquare"},
    {TCellShape::Heart, "heart"},
    {TCellShape::TriangleUp, "triangle-up"},
    {TCellShape::TriangleDown, "triangle-down"},
}};

// Mask pictures are stored at this size and scaled onto every cell.
constexpr int kMaskPictureSize = 128;
// A multiple of 12, which gives MaskOverview an exact margin of 8 pixels.
constexpr int kMaskOverviewSize = 96;
// Room for 4 by 3 cells of 40 pixels at factor 1 and no offset.
constexpr int kPatternOverviewWidth = 160, kPatternOverviewHeight = 120;
constexpr int kPatternOverviewCell = 40;

// Depends on the shape alone, so all layers of one shape share one picture.
std::string MaskPictureFile(TCellShape shape) { return CellShapeName(shape) + ".bmp"; }

// Unique within a catalogue because the parser accepts one mask per shape.
std::string MaskOverviewFile(const TMaskSource& mask) {
  return "ov_" + CellShapeName(mask.Shape) + ".bmp";
}

// The id goes into the name unchanged. Shape and id together tell the files apart, so an id may
// return under another mask.
std::string PatternOverviewFile(const TMaskSource& mask, const TPatternSource& pattern) {
  return "ov_" + CellShapeName(mask.Shape) + "_" + pattern.Id + ".bmp";
}

// A decimal number as the catalogue stores it: always with a '.' and at
// least one digit after it ("1.0", "0.75").
std::string DecimalText(double value) {
  // Without a format argument to_chars writes the shortest text that reads back as the same value,
  // with a '.' whatever the locale. 0.75 stays "0.75", while 1 comes out as "1" and gets ".0"
  // below.
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, ec == std::errc() ? end : buf);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Gives messages of the form "source:line: what". It does not return, so callers go on as if the
// checked condition holds.
[[noreturn]] void Fail(std::string_view source, int line, const std::string& what) {
  throw std::runtime_error(std::string(source) + ":" + std::to_string(line) + ": " + what);
}

double ParseNumber(std::string_view word, std::string_view source, int line) {
  double value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up, so "1.5x" is refused. from_chars accepts "inf" and "nan",
  // hence the separate test for a finite value.
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
    Fail(source, line, "not a number: " + std::string(word));
  return value;
}

// The rest of `stream` without leading and trailing blanks.
std::string RestOf(std::istringstream& stream) {
  std::string rest;
  std::getline(stream, rest);
  const auto first = rest.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // The '\r' is trimmed here because the file is read in binary mode, where lines ending in CR LF
  // keep it.
  const auto last = rest.find_last_not_of(" \t\r");
  return rest.substr(first, last - first + 1);
}

TCellShape ParseShape(const std::string& word, std::string_view source, int line) {
  TCellShape shape;
  if (!CellShapeByName(word, shape)) Fail(source, line, "unknown shape: " + word);
  return shape;
}

// Indexed by layer number modulo kMaxPatternLayers, so raising that limit calls for more colours
// here.
const TRgb kLayerColours[kMaxPatternLayers] = {
    {86, 140, 214}, {236, 146, 52}, {96, 186, 92}, {206, 84, 98}, {150, 110, 200}, {220, 200, 70},
};

// Paints one cell of `shape` into `canvas` at (left, top), `cell` pixels
// square, with a darker rim `rim` pixels wide.
void PaintCell(TBitmap32& canvas, TCellShape shape, int left, int top, int cell, double rim,
               const TRgb& fill) {
  const TColor32 inner = ToColor32(fill);
  const TColor32 edge = ToColor32(Scale(fill, 0.45));
  // The rim as a fraction of the cell, the unit InsideCellShape works in. A rim of 6 pixels on a
  // cell of 320 gives 0.01875.
  const double e = rim / cell;
  // Clipped to the canvas, so cells may lie partly or wholly outside it. PatternOverview relies on
  // this for its edges.
  for (int y = std::max(top, 0); y < std::min(top + cell, canvas.Height()); ++y) {
    // Tests the pixel's centre, which keeps symmetrical shapes symmetrical.
    const double v = (y - top + 0.5) / cell;
    TColor32* line = canvas.ScanLine(y);
    for (int x = std::max(left, 0); x < std::min(left + cell, canvas.Width()); ++x) {
      const double u = (x - left + 0.5) / cell;
      // Pixels outside the shape stay as they are, so the background and earlier cells show
      // through.
      if (!InsideCellShape(shape, u, v)) continue;
      // A pixel belongs to the rim when a step of e to the left, right, up or down leaves the
      // shape. Points beyond the unit square count as outside, so even the full square gets a rim.
      const bool border = !InsideCellShape(shape, u - e, v) || !InsideCellShape(shape, u + e, v) ||
                          !InsideCellShape(shape, u, v - e) || !InsideCellShape(shape, u, v + e);
      line[x] = border ? edge : inner;
    }
  }
}

}  // namespace

// The match is exact, including case. On failure `shape` is left untouched, so the result must be
// checked before it is used.
bool CellShapeByName(std::string_view name, TCellShape& shape) {
  for (const TShapeName& s : kShapeNames)
    if (name == s.Name) {
      shape = s.Shape;
      return true;
    }
  return false;
}

std::string CellShapeName(TCellShape shape) {
  for (const TShapeName& s : kShapeNames)
    if (s.Shape == shape) return s.Name;
  // A value missing from the table is given the square's name.
  return "square";
}

// u and v run from 0 to 1 across the cell, v downwards; x and y are the same point measured from
// the centre. Points exactly on the outline count as inside.
bool InsideCellShape(TCellShape shape, double u, double v) {
  if (u < 0 || u > 1 || v < 0 || v > 1) return false;
  const double x = u - 0.5, y = v - 0.5;
  switch (shape) {
    case TCellShape::Square:
      return true;
    case TCellShape::Circle:
      // Compares squares: the radius is half a cell, and 0.5 * 0.5 = 0.25.
      return x * x + y * y <= 0.25;
    case TCellShape::Hexagon:
      // Pointed top and bottom; the sides run straight from 1/4 to 3/4 of the height,
      // so rows a 3/4 cell apart and shifted by half a cell close up.
      return std::abs(y) + 0.5 * std::abs(x) <= 0.5;
    case TCellShape::Diamond:
      return std::abs(x) + std::abs(y) <= 0.5;
    case TCellShape::RoundedSquare:
      return BoxDistance(x, y, 0, 0, 0.5, 0.5, 0.22) <= 0;
    case TCellShape::Heart: {
      // (X² + Y² - 1)³ - X² Y³ <= 0 spans X -1.14..1.14 and Y -1..1.24, Y upwards.
      const double hx = x * 2.28, hy = 1.24 - v * 2.24;
      const double q = hx * hx + hy * hy - 1;
      return q * q * q - hx * hx * hy * hy * hy <= 0;
    }
    case TCellShape::TriangleUp:
      // The half width grows with v, from 0 at the top to 0.5 at the bottom; halfway down, x may
      // reach 0.25 to either side.
      return std::abs(x) <= 0.5 * v;
    case TCellShape::TriangleDown:
      return std::abs(x) <= 0.5 * (1 - v);
  }
  // Reached only by a value that is none of the cases above.
  return false;
}

// White inside the shape and black outside, with no tones between. Width and height are divided
// separately, so a picture that is not square gets a stretched shape.
TBitmap32 MaskPicture(TCellShape shape, int width, int height) {
  TBitmap32 picture(width, height, Color32(0, 0, 0));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (InsideCellShape(shape, (x + 0.5) / width, (y + 0.5) / height))
        picture.SetPixel(x, y, Color32(255, 255, 255));
  return picture;
}

// Reads line by line and hangs each pattern on the latest mask and each layer on the latest
// pattern, so the order of lines carries the structure. The first error ends the parse with an
// exception.
std::vector<TMaskSource> ParseMaskSource(std::string_view text, std::string_view source) {
  std::vector<TMaskSource> masks;
  std::istringstream in{std::string(text)};
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    // Cut before the line is split into words, so a name cannot contain '#'.
    if (const auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::string keyword;
    // Blank and comment-only lines are skipped but already counted, which keeps the line numbers
    // in messages right.
    if (!(words >> keyword)) continue;
    if (keyword == "mask") {
      std::string shape;
      words >> shape;
      TMaskSource mask;
      mask.Shape = ParseShape(shape, source, line);
      mask.Name = RestOf(words);
      if (mask.Name.empty()) Fail(source, line, "mask without a name");
      // The shape names the mask's overview file, so a second mask of that shape would overwrite
      // the first one's picture.
      for (const TMaskSource& other : masks)
        if (other.Shape == mask.Shape) Fail(source, line, "a second mask of shape " + shape);
      masks.push_back(std::move(mask));
    } else if (keyword == "pattern") {
      if (masks.empty()) Fail(source, line, "pattern before the first mask");
      TPatternSource pattern;
      words >> pattern.Id;
      pattern.Name = RestOf(words);
      if (pattern.Id.empty() || pattern.Name.empty())
        Fail(source, line, "pattern needs an id and a name");
      // Only the patterns of the current mask are compared, since the file name holds the mask's
      // shape as well.
      for (const TPatternSource& other : masks.back().Patterns)
        if (other.Id == pattern.Id) Fail(source, line, "a second pattern " + pattern.Id);
      masks.back().Patterns.push_back(std::move(pattern));
    } else if (keyword == "layer") {
      if (masks.empty() || masks.back().Patterns.empty())
        Fail(source, line, "layer before the first pattern");
      // The numbers are read as words first, so that ParseNumber can check each one strictly and
      // quote it in its message.
      std::string shape, numbers[4];
      words >> shape >> numbers[0] >> numbers[1] >> numbers[2] >> numbers[3];
      // Once one extraction fails, those after it leave their strings empty, so the last number
      // alone shows whether all five words were there. Anything left over is refused too.
      if (numbers[3].empty() || !RestOf(words).empty())
        Fail(source, line, "layer needs a shape and four numbers");
      TLayerSource layer;
      layer.Shape = ParseShape(shape, source, line);
      layer.HorzFactor = ParseNumber(numbers[0], source, line);
      layer.VertFactor = ParseNumber(numbers[1], source, line);
      layer.HorzOffset = ParseNumber(numbers[2], source, line);
      layer.VertOffset = ParseNumber(numbers[3], source, line);
      // A factor sets the distance between cells, so zero or less gives no usable grid. Offsets
      // may have either sign.
      if (layer.HorzFactor <= 0 || layer.VertFactor <= 0)
        Fail(source, line, "factors must be above 0");
      auto& layers = masks.back().Patterns.back().Layers;
      // Tested before adding, so a pattern can hold exactly kMaxPatternLayers layers and the next
      // one fails.
      if (int(layers.size()) == kMaxPatternLayers)
        Fail(source, line, "more than " + std::to_string(kMaxPatternLayers) + " layers");
      layers.push_back(layer);
    } else {
      Fail(source, line, "unknown keyword " + keyword);
    }
  }
  if (masks.empty()) Fail(source, line, "no masks");
  // Can only be checked at the end, because a mask or pattern may gain entries until the next one
  // starts. Their line numbers are not kept, so these messages give the name instead.
  for (const TMaskSource& mask : masks) {
    if (mask.Patterns.empty())
      throw std::runtime_error(std::string(source) + ": mask " + mask.Name + " has no pattern");
    for (const TPatternSource& pattern : mask.Patterns)
      if (pattern.Layers.empty())
        throw std::runtime_error(std::string(source) + ": pattern " + pattern.Name +
                                 " has no layer");
  }
  return masks;
}

std::vector<TMaskSource> ReadMaskSource(const fs::path& file) {
  // Binary mode hands the bytes on unchanged; line ends are dealt with by the parser.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return ParseMaskSource(text.str(), file.string());
}

TBitmap32 MaskOverview(TCellShape shape, int size) {
  constexpr int kSuper = 4;
  // For size 96 the canvas is 384, the margin 96 / 12 * 4 = 32 and the cell 320. The division is
  // in whole numbers, so below size 12 there is no margin.
  const int big = size * kSuper, margin = size / 12 * kSuper;
  TBitmap32 canvas(big, big, Color32(44, 48, 56));
  PaintCell(canvas, shape, margin, margin, big - 2 * margin, 1.5 * kSuper, {132, 180, 236});
  TBitmap32 overview;
  // InsideCellShape only answers yes or no, so the shape is painted at four times the size and the
  // reduction softens its edges.
  Resize32(canvas, overview, size, size);
  return overview;
}

// Layers are painted in their stored order, later ones over earlier ones.
TBitmap32 PatternOverview(const TPatternSource& pattern, int width, int height, int cell) {
  constexpr int kSuper = 2;
  TBitmap32 canvas(width * kSuper, height * kSuper, Color32(40, 40, 44));
  for (std::size_t k = 0; k < pattern.Layers.size(); ++k) {
    const TLayerSource& layer = pattern.Layers[k];
    // Pitch and shift truncated as the layer grids have them; the grid is
    // continued past every edge so that the picture shows the pattern
    // rather than how a canvas of this size would end.
    const int stepX = LayerStep(cell, layer.HorzFactor), stepY = LayerStep(cell, layer.VertFactor);
    // A small factor can truncate to a pitch of 0, and the range calculations below divide by it.
    // Such a layer is left out of the picture.
    if (stepX <= 0 || stepY <= 0) continue;
    // Truncation goes towards zero: with a cell of 40, an offset of 0.33 gives 13 and -0.33 gives
    // -13.
    const int offX = int(std::trunc(cell * layer.HorzOffset));
    const int offY = int(std::trunc(cell * layer.VertOffset));
    // Both bounds use the offset's absolute value, so they reach past the edges whichever way the
    // grid is shifted. With cell and step 40, no offset and a width of 160, the columns run from
    // -2 to 5; PaintCell drops what falls outside.
    const auto first = [cell](int off, int step) { return -((std::abs(off) + cell) / step + 1); };
    const auto last = [](int off, int step, int side) { return (side + std::abs(off)) / step + 1; };
    const TRgb& colour = kLayerColours[k % kMaxPatternLayers];
    for (int row = first(offY, stepY); row <= last(offY, stepY, height); ++row)
      for (int col = first(offX, stepX); col <= last(offX, stepX, width); ++col) {
        // Three tones so that overlapping cells of one layer stay apart.
        const double tone = 0.78 + 0.11 * (((col + 2 * row) % 3 + 3) % 3);
        // Positions are worked out in final pixels and only then enlarged, so truncation is the
        // same as at normal size. The tone is 0.78, 0.89 or 1.00; adding 3 before the second
        // remainder handles negative columns and rows, where -1 % 3 is -1 and becomes 2.
        PaintCell(canvas, layer.Shape, (stepX * col + offX) * kSuper, (stepY * row + offY) * kSuper,
                  cell * kSuper, 1.5 * kSuper, Scale(colour, tone));
      }
  }
  TBitmap32 overview;
  Resize32(canvas, overview, width, height);
  return overview;
}

// Expects what ParseMaskSource returns. An existing folder is reused, and files of the same names
// are written anew.
void WriteMaskCatalogue(const std::vector<TMaskSource>& masks, const fs::path& masksFolder) {
  fs::create_directories(masksFolder);
  IniFile ini;
  // Collects the shapes that layers use across all masks, so that each mask picture is written
  // once at the end.
  std::set<TCellShape> shapes;
  ini.WriteInteger("brief", "maskcount", int(masks.size()));
  for (std::size_t mi = 0; mi < masks.size(); ++mi) {
    const TMaskSource& mask = masks[mi];
    // Masks, patterns and layers are numbered from 1 in the section names, while the vectors count
    // from 0.
    const int m = int(mi) + 1;
    const std::string maskSection = TMaskCatalogue::MaskSection(m);
    ini.WriteString(maskSection, "maskname", mask.Name);
    ini.WriteString(maskSection, "maskov", MaskOverviewFile(mask));
    ini.WriteInteger(maskSection, "patterncount", int(mask.Patterns.size()));
    SaveBitmap32(MaskOverview(mask.Shape, kMaskOverviewSize), masksFolder / MaskOverviewFile(mask));
    for (std::size_t pi = 0; pi < mask.Patterns.size(); ++pi) {
      const TPatternSource& pattern = mask.Patterns[pi];
      const int p = int(pi) + 1;
      const std::string patternSection = TMaskCatalogue::PatternSection(m, p);
      ini.WriteString(patternSection, "patternname", pattern.Name);
      ini.WriteString(patternSection, "patov", PatternOverviewFile(mask, pattern));
      ini.WriteInteger(patternSection, "layercount", int(pattern.Layers.size()));
      SaveBitmap32(PatternOverview(pattern, kPatternOverviewWidth, kPatternOverviewHeight,
                                   kPatternOverviewCell),
                   masksFolder / PatternOverviewFile(mask, pattern));
      for (std::size_t ki = 0; ki < pattern.Layers.size(); ++ki) {
        const TLayerSource& layer = pattern.Layers[ki];
        const std::string section = TMaskCatalogue::LayerSection(m, p, int(ki) + 1);
        ini.WriteString(section, "maskimage", MaskPictureFile(layer.Shape));
        // Stored as text through DecimalText, so the numbers do not depend on the locale.
        ini.WriteString(section, "HorzFactor", DecimalText(layer.HorzFactor));
        ini.WriteString(section, "VertFactor", DecimalText(layer.VertFactor));
        ini.WriteString(section, "HorzOffset", DecimalText(layer.HorzOffset));
        ini.WriteString(section, "VertOffset", DecimalText(layer.VertOffset));
        shapes.insert(layer.Shape);
      }
    }
  }
  // A mask's own shape gets a picture here only if some layer uses it; its overview was saved
  // above in any case.
  for (TCellShape shape : shapes)
    SaveBitmap32(MaskPicture(shape, kMaskPictureSize, kMaskPictureSize),
                 masksFolder / MaskPictureFile(shape));
  // Saved last, after the pictures its entries name.
  ini.Save(masksFolder / "patterndefine.ini");
}

}  // namespace zb::gen
