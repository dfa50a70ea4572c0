// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/library_builder.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <random>
#include <set>
#include <system_error>

#include "foundation/file_io.h"
#include "foundation/ini_file.h"
#include "imaging/image_files.h"

namespace fs = std::filesystem;

namespace zb {
namespace {

constexpr std::size_t kMaxNameBytes = 200;

[[noreturn]] void Refuse(const std::string& message) { throw LibraryBuildError(message); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Every file below `folder`, in listing order. A folder reached twice (a
// link back to a parent, two links to one place) is walked once.
void ListFiles(const fs::path& folder, bool recursive, std::set<fs::path>& seen,
               std::vector<fs::path>& files) {
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  if (ec || !seen.insert(real).second) return;
  for (const fs::directory_entry& e : SortedEntries(folder)) {
    if (e.is_directory(ec)) {
      if (recursive) ListFiles(e.path(), true, seen, files);
      continue;
    }
    files.push_back(e.path());
  }
}

fs::path AbsoluteFolder(const fs::path& folder) {
  std::error_code ec;
  const fs::path p = fs::absolute(folder, ec);
  return (ec ? folder : p).lexically_normal();
}

std::string ExistsMessage(const std::string& name, const fs::path& userRoot) {
  return "A photo library named " + Quoted(name) + " already exists in " + userRoot.string() + ".";
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

std::string FileListText(const std::vector<TFileListEntry>& photos) {
  std::string text = "3," + std::to_string(photos.size() + 2) + "\r\n";
  text += "cw 0,200\r\ncw 1,80\r\ncw 2,60\r\n";
  text += "0,0,File Name\r\n1,0,Size\r\n2,0,Type\r\n";
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const std::string row = std::to_string(i + 1);
    text += "0," + row + "," + photos[i].Entry + "\r\n";
    text += "1," + row + "," + std::to_string(photos[i].Size) + "\r\n";
    text += "2," + row + "," + photos[i].Type + "\r\n";
  }
  return text;
}

std::string LibraryConfigText(const Tlibcfg& config) {
  IniFile ini;
  const char* s = "LibCFG07";
  ini.WriteString(s, "colname", config.colname);
  ini.WriteInteger(s, "coltype", config.coltype);
  ini.WriteInteger(s, "PhotoCount", config.PhotoCount);
  ini.WriteInteger(s, "PathType", config.PathType);
  ini.WriteString(s, "Path", config.Path);
  ini.WriteString(s, "CharFont", config.CharFont);
  return ini.ToText();
}

std::string LibraryNameProblem(const std::string& name) {
  if (name.empty()) return "The library needs a name.";
  if (name.find('/') != std::string::npos) return "A library name cannot hold a slash: " + name;
  if (name.find_first_of(std::string("\r\n\t\0", 4)) != std::string::npos)
    return "A library name cannot hold a line break, a tab or a zero byte.";
  if (name == "." || name == "..") return "A library cannot be named " + Quoted(name) + ".";
  if (name.front() == ' ' || name.back() == ' ')
    return "A library name cannot begin or end with a blank.";
  if (name.size() > kMaxNameBytes) return "The library name is too long.";
  return {};
}

namespace {

// The type column of filelist.lst.
std::string PhotoTypeText(ImageFileType type) {
  if (type == iftJpeg) return "JPG";
  std::string text = ImageFileTypeName(type);
  for (char& c : text) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
}

}  // namespace

std::vector<TFileListEntry> CollectLibraryPhotos(const TLibraryBuildRequest& request,
                                                 std::vector<std::string>& skipped,
                                                 TProgress& progress) {
  std::set<fs::path> seen;
  std::vector<fs::path> files;
  for (const fs::path& folder : request.Folders) {
    const fs::path absolute = AbsoluteFolder(folder);
    std::error_code ec;
    if (!fs::is_directory(absolute, ec)) Refuse("No such folder: " + absolute.string());
    ListFiles(absolute, request.Recursive, seen, files);
  }

  std::vector<TFileListEntry> photos;
  const auto skip = [&](const std::string& line) {
    skipped.push_back(line);
    progress.Log(line);
  };
  progress.Stage("Reading photos", std::int64_t(files.size()));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path& file = files[i];
    const std::string name = file.string();
    progress.Progress(int((i + 1) * 100 / files.size()));
    progress.Step(std::int64_t(i + 1));
    progress.Yield();
    // One line of the list per photo: a name that breaks a line cannot be listed.
    if (name.find_first_of("\r\n") != std::string::npos) {
      skip("Skipped (line break in the name): " + name);
      continue;
    }
    try {
      const ImageFileType type = DetectImageFileType(file);
      std::error_code ec;
      const std::uintmax_t size = fs::file_size(file, ec);
      if (ec) {
        skip("Skipped (gone while the library was made): " + name);
        continue;
      }
      if (type == iftOther) {
        skip("Skipped (not a picture of a type this program reads): " + name);
        continue;
      }
      photos.push_back({name, size, PhotoTypeText(type)});
    } catch (const std::exception&) {
      skip("Skipped (cannot be read): " + name);
    }
  }
  return photos;
}

namespace {

// Folder beside PhotoLibs where libraries are made before they are moved
// into place: one subfolder "PID-N" per build.
fs::path StagingRoot(const fs::path& userRoot) { return userRoot.parent_path() / ".PhotoLibs.partial"; }

// Swaps two folders in one step; false when the file system cannot.
bool ExchangeFolders(const fs::path& a, const fs::path& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Moves a folder to a name that must be free, in one step: 0, or the error
// (EEXIST when the name was taken meanwhile). Where the file system cannot
// refuse a taken name in the move itself, a plain rename refuses only a
// folder that is not empty.
int MoveToFreeName(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (Exists(to)) return EEXIST;
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  return errno == ENOTEMPTY ? EEXIST : errno;
}

// The staging folder of one build. Another build's clean-up may remove the
// shared parent while this one makes its folder: made again then.
void MakeStagingFolder(const fs::path& built, std::error_code& ec) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    fs::create_directories(built, ec);
    if (!ec || ec != std::errc::no_such_file_or_directory) return;
  }
}

}  // namespace

std::vector<std::string> RecoverInterruptedLibraryBuilds(const fs::path& userRoot) {
  std::vector<std::string> restored;
  const fs::path root = StagingRoot(userRoot);
  std::error_code ec;
  for (const fs::directory_entry& build : SortedEntries(root)) {
    // Builds of a program still running are its own business.
    const std::string tag = build.path().filename().string();
    const long pid = std::strtol(tag.c_str(), nullptr, 10);
    if (pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)) continue;
    for (const fs::directory_entry& e : SortedEntries(build.path())) {
      const std::string name = e.path().filename().string();
      // A library moved aside for its replacement ("old-NAME") whose
      // replacement never arrived goes back.
      if (name.rfind("old-", 0) == 0 && LibraryNameProblem(name.substr(4)).empty() &&
          !Exists(userRoot / name.substr(4))) {
        fs::rename(e.path(), userRoot / name.substr(4), ec);
        if (!ec) restored.push_back(name.substr(4));
      }
    }
    fs::remove_all(build.path(), ec);
  }
  fs::remove(root, ec);  // only when empty
  return restored;
}

TLibraryBuildResult BuildPhotoLibrary(const fs::path& userRoot,
                                      const std::vector<fs::path>& shippedRoots,
                                      const TLibraryBuildRequest& request, TProgress& progress) {
  if (const std::string problem = LibraryNameProblem(request.Name); !problem.empty())
    Refuse(problem);
  if (userRoot.empty())
    Refuse("There is no folder for your photo libraries: neither XDG_DATA_HOME nor HOME "
           "names a folder.");
  for (const fs::path& root : shippedRoots) {
    std::error_code ec;
    if (!fs::equivalent(root, userRoot, ec) && Exists(root / request.Name))
      Refuse("A photo library named " + Quoted(request.Name) +
             " ships with the program; choose another name.");
  }
  const fs::path target = userRoot / request.Name;
  if (Exists(target) && !request.Replace) Refuse(ExistsMessage(request.Name, userRoot));
  if (request.Folders.empty()) Refuse("Choose at least one folder of photos.");

  RecoverInterruptedLibraryBuilds(userRoot);
  TLibraryBuildResult result;
  const std::vector<TFileListEntry> photos =
      CollectLibraryPhotos(request, result.Skipped, progress);
  if (photos.empty()) Refuse("No pictures found in the chosen folders.");

  std::error_code ec;
  fs::create_directories(userRoot, ec);
  if (ec || !fs::is_directory(userRoot, ec))
    Refuse("Cannot create the folder " + userRoot.string() + ": " + ec.message());

  // Written in a folder beside PhotoLibs (same file system, never listed as
  // a library), then moved into place.
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
  const fs::path staging = StagingRoot(userRoot) / tag;
  const fs::path built = staging / "new";
  const fs::path old = staging / ("old-" + request.Name);
  const auto cleanUp = [&] {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    fs::remove(staging.parent_path(), ignored);  // only when empty
  };
  try {
    MakeStagingFolder(built, ec);
    if (ec) Refuse("Cannot write in " + userRoot.parent_path().string() + ": " + ec.message());
    Tlibcfg config;
    config.colname = request.Name;
    config.coltype = request.Tile ? kTileLibraryType : kPhotoLibraryType;
    config.PhotoCount = std::int32_t(photos.size());
    config.PathType = 0;
    config.Path = AbsoluteFolder(request.Folders.front()).string();
    config.CharFont = "NOFONT";
    try {
      WriteFileBytes(built / "libcfg.cfg", LibraryConfigText(config));
      WriteFileBytes(built / "filelist.lst", FileListText(photos));
    } catch (const std::exception& e) {
      Refuse(e.what());
    }

    // A library of this name that another build made meanwhile is kept
    // unless replacing was asked for.
    const bool replacing = request.Replace && Exists(target);
    // The new library takes the old one's place in one step; the old one
    // is then in `built` and goes with the staging folder.
    if (replacing && ExchangeFolders(built, target)) {
      cleanUp();
      result.Folder = target;
      result.PhotoCount = int(photos.size());
      return result;
    }
    // Where the file system cannot swap, the old library is moved aside
    // first; a kill before the new one is in place leaves it in the staging
    // folder, from where the next build puts it back.
    if (replacing) {
      fs::rename(target, old, ec);
      if (ec) Refuse("Cannot replace " + target.string() + ": " + ec.message());
    }
    if (const int err = MoveToFreeName(built, target); err != 0) {
      std::error_code ignored;
      if (replacing) fs::rename(old, target, ignored);
      if (err == EEXIST && !replacing) Refuse(ExistsMessage(request.Name, userRoot));
      Refuse("Cannot write " + target.string() + ": " + std::strerror(err));
    }
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
  result.Folder = target;
  result.PhotoCount = int(photos.size());
  return result;
}

}  // namespace zb
