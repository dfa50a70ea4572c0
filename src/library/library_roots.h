// SPDX-License-Identifier: GPL-3.0-or-later
// Where photo libraries are found: the PhotoLibs folder beside the program
// (read-only once installed) and the user's own PhotoLibs folder in their
// data folder. Both are listed with the same rules, the shipped ones first.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zb {

// The suite's folder "zorbel" in one of the user's base folders: $variable
// when that holds an absolute path, else $HOME/homeFallback; empty when
// neither gives an absolute path.
std::filesystem::path UserFolder(const char* variable, const std::filesystem::path& homeFallback);

// The user's data folder of the suite: $XDG_DATA_HOME/zorbel when that
// variable holds an absolute path, else $HOME/.local/share/zorbel. Empty when
// neither variable gives an absolute path.
std::filesystem::path UserDataDir();

// UserDataDir()/PhotoLibs; empty when there is no user data folder.
std::filesystem::path UserLibraryRoot();

// The folders that hold photo libraries, in listing order: the program's
// PhotoLibs, then the user's (when there is one and it is another folder).
std::vector<std::filesystem::path> LibraryRoots(const std::filesystem::path& programDir);

// ListLibraries over every root of LibraryRoots(programDir), in that order.
std::vector<std::string> ListAllLibraries(const std::filesystem::path& programDir, int kind);

}  // namespace zb
