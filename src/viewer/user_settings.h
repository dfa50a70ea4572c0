// SPDX-License-Identifier: GPL-3.0-or-later
// What zorbel remembers for its user from one run to the next: the projects
// opened or created last and the main window's size and place. They live in
// settings.ini in the user's configuration folder for zorbel
// ($XDG_CONFIG_HOME/zorbel, else ~/.config/zorbel); a missing or unreadable
// file means nothing is remembered yet.
#pragma once

#include <filesystem>
#include <vector>

namespace zb {

// The folder (empty when neither XDG_CONFIG_HOME nor HOME names an absolute
// folder) and the file.
std::filesystem::path UserConfigDir();
std::filesystem::path UserSettingsFile();

// The last projects opened or created, newest first: each a project.ZB8.
class TRecentProjects {
 public:
  static constexpr std::size_t kMax = 8;

  const std::vector<std::filesystem::path>& Files() const { return files_; }
  // Puts the file first (once: an older entry of the same file goes) and
  // keeps the eight newest.
  void Add(const std::filesystem::path& zb8);
  // True when the file was listed.
  bool Remove(const std::filesystem::path& zb8);
  // Removes the files that no longer exist and returns them.
  std::vector<std::filesystem::path> PruneMissing();

  // Reads the list from section [RecentProjects] of `settings` and writes
  // it back there, keeping every other section.
  static TRecentProjects Load(const std::filesystem::path& settings);
  void Save(const std::filesystem::path& settings) const;

 private:
  std::vector<std::filesystem::path> files_;
};

// A window's size and place on the screen, as last seen.
struct TWindowPlace {
  bool Known = false;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Maximized = false;
  friend bool operator==(const TWindowPlace&, const TWindowPlace&) = default;
};
// Section `window` of `settings`; not Known when it is missing or holds no
// usable size.
TWindowPlace LoadWindowPlace(const std::filesystem::path& settings, const char* window);
void SaveWindowPlace(const std::filesystem::path& settings, const char* window, const TWindowPlace& place);

}  // namespace zb
