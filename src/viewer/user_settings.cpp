// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/user_settings.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "foundation/ini_file.h"
#include "library/library_roots.h"

namespace fs = std::filesystem;

namespace zb {
namespace {

// Keeps the recent projects and window places in one ini file. Listed paths pass through Normal,
// which lets Add, Remove and Load find duplicates by plain equality. Both savers read the existing
// file, change their own section and write the whole back, so neither loses the other's data. An
// empty settings path makes loading and saving do nothing, and list changes reach the disk only
// through Save.
constexpr const char* kRecentSection = "RecentProjects";

// Two names of one file compare equal: made absolute and lexically normal.
fs::path Normal(const fs::path& file) {
  std::error_code ec;
  fs::path p = fs::absolute(file, ec);
  if (ec) p = file;
  // Works on the text alone: /a/b/../c becomes /a/c, but a symbolic link and its target stay two
  // entries.
  return p.lexically_normal();
}

// A name an ini line can hold.
bool Storable(const fs::path& file) {
  const std::string s = file.string();
  // A line break would split the entry over two ini lines.
  return !s.empty() && s.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

fs::path UserConfigDir() { return UserFolder("XDG_CONFIG_HOME", ".config"); }

fs::path UserSettingsFile() {
  const fs::path dir = UserConfigDir();
  // Joining onto an empty folder would give a relative settings.ini in the working directory.
  return dir.empty() ? fs::path() : dir / "settings.ini";
}

void TRecentProjects::Add(const fs::path& zb8) {
  if (!Storable(zb8)) return;
  const fs::path file = Normal(zb8);
  Remove(file);
  files_.insert(files_.begin(), file);
  // A ninth file pushes out the oldest, at the end; adding a listed file again only moves it to
  // the front.
  if (files_.size() > kMax) files_.resize(kMax);
}

bool TRecentProjects::Remove(const fs::path& zb8) {
  const fs::path file = Normal(zb8);
  const auto it = std::remove(files_.begin(), files_.end(), file);
  // Must be worked out before erase, which invalidates the iterator.
  const bool found = it != files_.end();
  files_.erase(it, files_.end());
  return found;
}

std::vector<fs::path> TRecentProjects::PruneMissing() {
  std::vector<fs::path> missing;
  std::erase_if(files_, [&](const fs::path& f) {
    std::error_code ec;
    // A test that fails with an error also gives false, so that entry is dropped as missing.
    if (fs::is_regular_file(f, ec)) return false;
    missing.push_back(f);
    return true;
  });
  return missing;
}

TRecentProjects TRecentProjects::Load(const fs::path& settings) {
  TRecentProjects list;
  if (settings.empty()) return list;
  const IniFile ini(settings);
  for (std::size_t i = 1; i <= kMax; ++i) {
    const std::string file = ini.ReadString(kRecentSection, "File" + std::to_string(i), "");
    // Gaps are skipped: File1 and File3 alone give two entries, which Save numbers File1 and
    // File2.
    if (file.empty()) continue;
    const fs::path p = Normal(file);
    if (std::find(list.files_.begin(), list.files_.end(), p) == list.files_.end()) list.files_.push_back(p);
  }
  return list;
}

void TRecentProjects::Save(const fs::path& settings) const {
  if (settings.empty()) return;
  IniFile ini(settings);
  // Without this, going from five entries to three would leave File4 and File5 to be read back.
  ini.EraseSection(kRecentSection);
  for (std::size_t i = 0; i < files_.size(); ++i)
    ini.WriteString(kRecentSection, "File" + std::to_string(i + 1), files_[i].string());
  std::error_code ec;
  fs::create_directories(settings.parent_path(), ec);
  ini.Save(settings);
}

TWindowPlace LoadWindowPlace(const fs::path& settings, const char* window) {
  TWindowPlace place;
  if (settings.empty()) return place;
  const IniFile ini(settings);
  if (!ini.SectionExists(window)) return place;
  place.Left = ini.ReadInteger(window, "Left", 0);
  place.Top = ini.ReadInteger(window, "Top", 0);
  // A missing size reads as 0 and fails the test below; the fields stay filled even then, so
  // callers must check Known.
  place.Width = ini.ReadInteger(window, "Width", 0);
  place.Height = ini.ReadInteger(window, "Height", 0);
  place.Maximized = ini.ReadBool(window, "Maximized", false);
  // Sizes no screen has are not taken.
  place.Known = place.Width >= 100 && place.Height >= 100 && place.Width <= 32768 && place.Height <= 32768;
  return place;
}

void SaveWindowPlace(const fs::path& settings, const char* window, const TWindowPlace& place) {
  if (settings.empty()) return;
  IniFile ini(settings);
  // Known is not stored; LoadWindowPlace derives it from the size.
  ini.WriteInteger(window, "Left", place.Left);
  ini.WriteInteger(window, "Top", place.Top);
  ini.WriteInteger(window, "Width", place.Width);
  ini.WriteInteger(window, "Height", place.Height);
  ini.WriteBool(window, "Maximized", place.Maximized);
  std::error_code ec;
  fs::create_directories(settings.parent_path(), ec);
  ini.Save(settings);
}

}  // namespace zb
