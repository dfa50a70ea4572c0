// SPDX-License-Identifier: GPL-3.0-or-later
// What zorbel reads from its program folder at start: the curve defaults of
// config/enhance, the catalogue of cell shapes in masks/, and the
// installation settings of zorbel.ini (the two web addresses of the Help
// menu). Missing files leave the defaults in place.
#pragma once

#include <filesystem>
#include <string>

#include "model/mask_catalogue.h"
#include "model/project.h"

namespace zb {

// Installation settings, from ProgramDir/zorbel.ini, section [links].
struct TInstallSettings {
  std::string HomePage = "https://zorbel.example.org/";
  std::string SupportForum = "https://zorbel.example.org/forum/";
};
constexpr const char* kInstallSettingsFile = "zorbel.ini";

// The settings of `programDir`; every missing file or key keeps its default.
TInstallSettings ReadInstallSettings(const std::filesystem::path& programDir);
// Writes the settings file as shipped (used by the configuration generator).
void WriteInstallSettings(const std::filesystem::path& programDir, const TInstallSettings& settings);

// config/enhance/default.ehc into `enhance` and default.amc into `alpha`
// when they exist; a missing file leaves its points as they are.
void LoadCurveDefaults(const std::filesystem::path& programDir, TCurvePoints& enhance,
                       TCurvePoints& alpha);

// The catalogue of masks/patterndefine.ini, or no catalogue when it is
// missing.
TMaskCatalogue OpenMaskCatalogue(const std::filesystem::path& programDir);

}  // namespace zb
