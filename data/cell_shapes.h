// SPDX-License-Identifier: GPL-3.0-or-later
// The cell shapes shipped with the programs: the shapes themselves, the
// description of masks and patterns read from data/masks.txt, and the
// writer of the masks folder (patterndefine.ini, one mask picture per
// shape, overview pictures of every mask and pattern).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/bitmap32.h"

namespace zb::gen {

enum class TCellShape {
  Square,
  Circle,
  Hexagon,
  Diamond,
  RoundedSquare,
  Heart,
  TriangleUp,
  TriangleDown,
};

// The names used in masks.txt and for the picture files: "square", "circle",
// "hexagon", "diamond", "roundsquare", "heart", "triangle-up", "triangle-down".
bool CellShapeByName(std::string_view name, TCellShape& shape);
std::string CellShapeName(TCellShape shape);

// Whether the point (u, v) of a cell belongs to the shape; u runs from 0 at
// the left edge to 1 at the right, v from 0 at the top to 1 at the bottom.
bool InsideCellShape(TCellShape shape, double u, double v);

// A width x height mask picture: pure white where the shape is, pure black
// elsewhere.
TBitmap32 MaskPicture(TCellShape shape, int width, int height);

struct TLayerSource {
  TCellShape Shape = TCellShape::Square;
  double HorzFactor = 1, VertFactor = 1, HorzOffset = 0, VertOffset = 0;
};

struct TPatternSource {
  std::string Id;  // part of the overview file name
  std::string Name;
  std::vector<TLayerSource> Layers;
};

struct TMaskSource {
  TCellShape Shape = TCellShape::Square;  // shown in the overview, names the files
  std::string Name;
  std::vector<TPatternSource> Patterns;
};

// Parses the catalogue description:
//   mask <shape> <name>
//   pattern <id> <name>
//   layer <shape> <HorzFactor> <VertFactor> <HorzOffset> <VertOffset>
// '#' starts a comment. A fault raises std::runtime_error naming the line.
std::vector<TMaskSource> ParseMaskSource(std::string_view text, std::string_view name);
std::vector<TMaskSource> ReadMaskSource(const std::filesystem::path& file);

// The overview of a mask: its shape centred on a size x size picture.
TBitmap32 MaskOverview(TCellShape shape, int size);
// The overview of a pattern: the cells of its layers, `cell` pixels large,
// laid over a width x height picture with the pitches and shifts of the
// layer grids, each layer in its own colour.
TBitmap32 PatternOverview(const TPatternSource& pattern, int width, int height, int cell);

// Writes patterndefine.ini, the mask picture of every shape the layers use
// and the overview pictures into `masksFolder`.
void WriteMaskCatalogue(const std::vector<TMaskSource>& masks,
                        const std::filesystem::path& masksFolder);

}  // namespace zb::gen
