// SPDX-License-Identifier: GPL-3.0-or-later
#include "mask_catalogue.h"

#include <algorithm>
#include <system_error>

#include "imaging/image_files.h"

namespace fs = std::filesystem;

namespace zb {

// Reads the catalogue of masks, patterns and layers from patterndefine.ini and turns one choice
// into a TZBPattern. Masks, patterns and layers are numbered from 1, and those numbers form the
// section names through which the readers find their keys. A missing key gives a default, so
// without a file the counts are 0 and the names empty. LoadPattern gathers a pattern's layers, and
// LoadMaskShapes then makes profiles from the mask pictures that pattern names.
TMaskCatalogue::TMaskCatalogue(const fs::path& masksFolder) : folder_(masksFolder) {
  const fs::path file = masksFolder / "patterndefine.ini";
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) {
    ini_ = IniFile(file);
    open_ = true;
  }
}

std::string TMaskCatalogue::MaskSection(int m) { return "mask" + std::to_string(m); }

std::string TMaskCatalogue::PatternSection(int m, int p) {
  return MaskSection(m) + ",pat" + std::to_string(p);
}

// Names nest: mask 2, pattern 3, layer 1 gives "mask2,pat3,layer1".
std::string TMaskCatalogue::LayerSection(int m, int p, int k) {
  return PatternSection(m, p) + ",layer" + std::to_string(k);
}

fs::path TMaskCatalogue::FileIn(const std::string& name) const {
  // Joining an empty name would give the folder itself, and callers could no longer tell that the
  // entry is missing.
  if (name.empty()) return {};
  return folder_ / name;
}

int TMaskCatalogue::MaskCount() const { return ini_.ReadInteger("brief", "maskcount", 0); }

std::string TMaskCatalogue::MaskName(int m) const {
  return ini_.ReadString(MaskSection(m), "maskname", "");
}

fs::path TMaskCatalogue::MaskOverviewFile(int m) const {
  return FileIn(ini_.ReadString(MaskSection(m), "maskov", ""));
}

int TMaskCatalogue::PatternCount(int m) const {
  return ini_.ReadInteger(MaskSection(m), "patterncount", 0);
}

std::string TMaskCatalogue::PatternName(int m, int p) const {
  return ini_.ReadString(PatternSection(m, p), "patternname", "");
}

fs::path TMaskCatalogue::PatternOverviewFile(int m, int p) const {
  return FileIn(ini_.ReadString(PatternSection(m, p), "patov", ""));
}

int TMaskCatalogue::LayerCount(int m, int p) const {
  return ini_.ReadInteger(PatternSection(m, p), "layercount", 0);
}

// Checks from the outside in, so the message names the first number that is wrong and patterns are
// looked up only in a mask that exists.
std::string TMaskCatalogue::PatternChoiceProblem(int m, int p) const {
  const int masks = MaskCount();
  if (m < 1 || m > masks)
    return "MaskIndex " + std::to_string(m) + " names no mask of the catalogue " +
           (folder_ / "patterndefine.ini").string() + " (it has " + std::to_string(masks) + ")";
  const int patterns = PatternCount(m);
  if (p < 1 || p > patterns)
    return "PatternIndex " + std::to_string(p) + " names no pattern of mask " + std::to_string(m) +
           " (it has " + std::to_string(patterns) + ")";
  // LoadPattern reports 0 layers for a missing, zero or negative layercount alike.
  if (LoadPattern(m, p).LayerCount <= 0)
    return "pattern " + std::to_string(p) + " of mask " + std::to_string(m) + " has no layers";
  return {};
}

TZBPattern TMaskCatalogue::LoadPattern(int m, int p) const {
  TZBPattern pattern;
  const int n = LayerCount(m, p);
  // Leaves the names empty too, not just the layers.
  if (n <= 0) return pattern;
  pattern.MaskName = MaskName(m);
  pattern.PatternName = PatternName(m, p);
  // Only six layer slots exist; further layers are left out.
  pattern.LayerCount = std::min(n, kMaxPatternLayers);
  for (int k = 1; k <= pattern.LayerCount; ++k) {
    const std::string s = LayerSection(m, p, k);
    // Section layer1 fills slot 0.
    TLayerPattern& layer = pattern.LayerPatterns[std::size_t(k - 1)];
    layer.Enabled = 1;
    const fs::path mask = FileIn(ini_.ReadString(s, "maskimage", ""));
    std::error_code ec;
    // The mask picture is optional: when its file is absent the layer stays enabled, just without
    // a mask.
    if (!mask.empty() && fs::is_regular_file(mask, ec)) {
      layer.HasMaskImage = 1;
      layer.MaskImageFile = mask.string();
    }
    // The defaults set the pitch to the cell size with no shift, so cells lie edge to edge.
    layer.HorzFactor = ini_.ReadFloat(s, "HorzFactor", 1.0);
    layer.VertFactor = ini_.ReadFloat(s, "VertFactor", 1.0);
    layer.HorzOffset = ini_.ReadFloat(s, "HorzOffset", 0.0);
    layer.VertOffset = ini_.ReadFloat(s, "VertOffset", 0.0);
  }
  return pattern;
}

void LoadMaskShapes(const TZBPattern& pattern, TMaskShapes& shapes) {
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    const TLayerPattern& layer = pattern.LayerPatterns[k];
    std::error_code ec;
    // The file is looked for again because it may have gone since LoadPattern saw it. Slots beyond
    // LayerCount are not enabled and drop out here.
    if (!layer.Enabled || !layer.HasMaskImage || !fs::is_regular_file(layer.MaskImageFile, ec))
      continue;
    TBitmap32 picture;
    LoadImageFile32(picture, layer.MaskImageFile);
    // Slots are replaced one at a time, so if a later picture fails to load, the earlier ones
    // already hold their new profiles.
    shapes[k] = ComputeLuminanceProfile(picture);
  }
}

}  // namespace zb
