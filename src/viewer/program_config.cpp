// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/program_config.h"

#include <system_error>

#include "foundation/ini_file.h"
#include "model/curve_file.h"

namespace fs = std::filesystem;

namespace zb {

namespace {
// Builds paths under the program folder to read link settings, curve defaults and the mask
// catalogue, and to write the link settings. Each reader tests first that its file exists, through
// the error_code form of is_regular_file, so a failed test counts as a missing file.
constexpr const char* kLinks = "links";
}

TInstallSettings ReadInstallSettings(const fs::path& programDir) {
  TInstallSettings s;
  std::error_code ec;
  const fs::path file = programDir / kInstallSettingsFile;
  if (!fs::is_regular_file(file, ec)) return s;
  try {
    const IniFile ini(file);
    // The current value is the fallback, so a missing key changes nothing; if the second read
    // throws, a HomePage already read stays.
    s.HomePage = ini.ReadString(kLinks, "HomePage", s.HomePage);
    s.SupportForum = ini.ReadString(kLinks, "SupportForum", s.SupportForum);
  } catch (const std::exception&) {
    // An unreadable settings file counts as a missing one.
  }
  return s;
}

void WriteInstallSettings(const fs::path& programDir, const TInstallSettings& settings) {
  // Starts empty instead of from the existing file, so entries already there are not merged in.
  IniFile ini;
  ini.WriteString(kLinks, "HomePage", settings.HomePage);
  ini.WriteString(kLinks, "SupportForum", settings.SupportForum);
  ini.Save(programDir / kInstallSettingsFile);
}

void LoadCurveDefaults(const fs::path& programDir, TCurvePoints& enhance, TCurvePoints& alpha) {
  const fs::path folder = programDir / "config" / "enhance";
  std::error_code ec;
  if (fs::is_regular_file(folder / "default.ehc", ec)) ReadCurveFile(folder / "default.ehc", enhance);
  if (fs::is_regular_file(folder / "default.amc", ec)) ReadCurveFile(folder / "default.amc", alpha);
}

TMaskCatalogue OpenMaskCatalogue(const fs::path& programDir) {
  std::error_code ec;
  if (!fs::is_regular_file(programDir / "masks" / "patterndefine.ini", ec)) return TMaskCatalogue();
  return TMaskCatalogue(programDir / "masks");
}

}  // namespace zb
