// SPDX-License-Identifier: GPL-3.0-or-later
// Makes a photo library from folders of the user's photos: a library folder
// with libcfg.cfg and filelist.lst naming every picture found that the
// loaders read (BMP, JPEG, PNG, WebP, TIFF, HEIC, AVIF),
// by full path, so the photos stay where they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/progress.h"
#include "library/catalogue.h"

namespace zb {

// coltype of an ordinary photo library; tile libraries are kTileLibraryType.
constexpr std::int32_t kPhotoLibraryType = 1;

// One photo row of a filelist.lst.
struct TFileListEntry {
  std::string Entry;  // full path (PathType 0) or a name inside the library folder (PathType 1)
  std::uintmax_t Size = 0;
  std::string Type;  // "JPG", "BMP", "PNG", "WEBP", "TIFF", "HEIC" or "AVIF"
};

// The text of a filelist.lst: "3,<rows>", the column widths, the header row
// and one row per photo, lines ended by CR LF. The last declared row is not a
// photo, so n photos declare n + 2 rows.
std::string FileListText(const std::vector<TFileListEntry>& photos);

// The text of a libcfg.cfg (section "LibCFG07").
std::string LibraryConfigText(const Tlibcfg& config);

// Why `name` cannot be a library name (empty, a slash, a line break, "." or
// "..", too long); empty when it can.
std::string LibraryNameProblem(const std::string& name);

struct TLibraryBuildRequest {
  std::string Name;
  std::vector<std::filesystem::path> Folders;
  bool Recursive = false;
  bool Tile = false;     // coltype 30: listed by the tile window
  bool Replace = false;  // replace a library of the same name in the user's folder
};

struct TLibraryBuildResult {
  std::filesystem::path Folder;  // the new library folder
  int PhotoCount = 0;
  std::vector<std::string> Skipped;  // one line per file left out
};

// Refusals of the builder; the message is meant for the user.
class LibraryBuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The pictures a library of `request` would hold: every file of the folders
// (sorted by name, sub-folders entered where the listing meets them when
// Recursive is set, each real folder once) that is a picture the loaders
// read by its content, as absolute paths. Every other file gives a line in `skipped`.
std::vector<TFileListEntry> CollectLibraryPhotos(const TLibraryBuildRequest& request,
                                                 std::vector<std::string>& skipped,
                                                 TProgress& progress = NoProgress());

// Builds the library `request.Name` below `userRoot` (the user's PhotoLibs,
// created when missing). Refused with LibraryBuildError: a bad name, a name
// taken by one of `shippedRoots`' libraries, an existing library of that
// name unless Replace, a folder that does not exist, no pictures at all, a
// folder that cannot be written. The files are written under a temporary
// name and moved into place at the end, so a refusal or a failure never
// leaves a half-written library, and a replaced library stays as it was
// until the new one is complete: it is swapped with the new one in one step
// (or, where the file system cannot, moved aside until the new one is in
// place). Skipped files are logged as they are met.
// What a build killed midway left beside `userRoot`: a library moved aside
// for its replacement goes back when no library of its name is there; the
// rest is removed. Builds of running processes are left alone. Returns the
// names of the libraries put back. BuildPhotoLibrary runs it first.
std::vector<std::string> RecoverInterruptedLibraryBuilds(const std::filesystem::path& userRoot);

TLibraryBuildResult BuildPhotoLibrary(const std::filesystem::path& userRoot,
                                      const std::vector<std::filesystem::path>& shippedRoots,
                                      const TLibraryBuildRequest& request,
                                      TProgress& progress = NoProgress());

}  // namespace zb
