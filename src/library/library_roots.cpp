// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/library_roots.h"

#include <cstdlib>
#include <system_error>

#include "library/catalogue.h"

namespace fs = std::filesystem;

namespace zb {
namespace {

// An environment variable that names an absolute folder; empty otherwise
// (relative values are ignored, as the desktop's base-folder rules ask).
fs::path AbsoluteFromEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return {};
  fs::path p(value);
  return p.is_absolute() ? p : fs::path();
}

}  // namespace

fs::path UserFolder(const char* variable, const fs::path& homeFallback) {
  const fs::path xdg = AbsoluteFromEnv(variable);
  // An absolute `variable` wins over HOME: XDG_DATA_HOME=/data gives /data/zorbel, while without
  // it HOME=/home/u gives /home/u/.local/share/zorbel.
  if (!xdg.empty()) return xdg / "zorbel";
  const fs::path home = AbsoluteFromEnv("HOME");
  if (!home.empty()) return home / homeFallback / "zorbel";
  return {};
}

fs::path UserDataDir() { return UserFolder("XDG_DATA_HOME", fs::path(".local") / "share"); }

fs::path UserLibraryRoot() {
  const fs::path data = UserDataDir();
  // The empty path is passed on as it is, because joining it to "PhotoLibs" would give a relative
  // path that depends on the current directory.
  return data.empty() ? fs::path() : data / "PhotoLibs";
}

std::vector<fs::path> LibraryRoots(const fs::path& programDir) {
  std::vector<fs::path> roots = {InitLibraryRoot(programDir)};
  const fs::path user = UserLibraryRoot();
  std::error_code ec;
  // One folder reached by two paths is listed once. A user folder that does not exist yet compares
  // as different, without throwing, and is still added.
  if (!user.empty() && !fs::equivalent(user, roots.front(), ec)) roots.push_back(user);
  return roots;
}

std::vector<std::string> ListAllLibraries(const fs::path& programDir, int kind) {
  std::vector<std::string> all;
  for (const fs::path& root : LibraryRoots(programDir)) {
    std::vector<std::string> found = ListLibraries(root, kind);
    // Program libraries come before the user's, and a name found in both roots appears twice.
    all.insert(all.end(), found.begin(), found.end());
  }
  return all;
}

}  // namespace zb
