// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue of cell shapes, masks/patterndefine.ini: masks, their
// patterns, and the layers of each pattern with pitch, offset and mask picture.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "library/signature.h"
#include "foundation/ini_file.h"
#include "model/pattern.h"

namespace zb {

// One luminance profile per layer slot 1..6 (indices 0..5), the shapes the
// matcher weighs photos against.
using TMaskShapes = std::array<LuminanceProfile, kMaxPatternLayers>;

class TMaskCatalogue {
 public:
  // No catalogue: every reader answers as for an empty one.
  TMaskCatalogue() = default;
  // Opens `masksFolder`/patterndefine.ini when it exists.
  explicit TMaskCatalogue(const std::filesystem::path& masksFolder);

  bool IsOpen() const { return open_; }
  const std::filesystem::path& MasksFolder() const { return folder_; }

  int MaskCount() const;
  std::string MaskName(int m) const;
  std::filesystem::path MaskOverviewFile(int m) const;
  int PatternCount(int m) const;
  std::string PatternName(int m, int p) const;
  std::filesystem::path PatternOverviewFile(int m, int p) const;
  // "layercount" as written; LoadPattern uses at most six.
  int LayerCount(int m, int p) const;

  // Pattern p of mask m; all zero when it has no layers (or is unknown).
  TZBPattern LoadPattern(int m, int p) const;
  // Empty when mask m has a pattern p with layers; otherwise why a project
  // with these numbers would get no cells.
  std::string PatternChoiceProblem(int m, int p) const;

  static std::string MaskSection(int m);
  static std::string PatternSection(int m, int p);
  static std::string LayerSection(int m, int p, int k);

 private:
  std::filesystem::path FileIn(const std::string& name) const;

  bool open_ = false;
  std::filesystem::path folder_;
  IniFile ini_;
};

// For every enabled layer whose mask picture still exists, the profile of
// that picture; other slots keep what they held. A damaged picture raises
// ImageFileError.
void LoadMaskShapes(const TZBPattern& pattern, TMaskShapes& shapes);

}  // namespace zb
