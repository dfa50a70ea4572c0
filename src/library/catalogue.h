// SPDX-License-Identifier: GPL-3.0-or-later
// Photo libraries below PhotoLibs, their libcfg.cfg and filelist.lst, the
// user's own photos (folder scans, photo list files), the selection counts
// and the project's cell image list (imglist.lst).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "foundation/progress.h"

namespace zb {

// A photo list or library list that cannot be read; the message names the file.
class LibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// libcfg.cfg of a library, section "LibCFG07".
struct Tlibcfg {
  std::string colname = "NONAME";
  std::int32_t coltype = 0;
  std::int32_t PhotoCount = 0;
  std::int32_t PathType = 0;  // 0 entries are full paths, 1 names inside the library folder
  std::string Path = "NOFONT";
  std::string CharFont = "NOFONT";
};

constexpr std::int32_t kTileLibraryType = 30;

// The rows and columns of a filelist.lst: column 0 the entry, 1 the size,
// 2 the type; row 0 the header. Cells never written read as empty.
struct TPhotoGrid {
  std::int32_t Columns = 3;
  std::int32_t Rows = 2;
  // The rows the list actually holds, by row number (a list may declare far
  // more rows than it writes; only written rows take memory).
  std::map<std::int32_t, std::vector<std::string>> Cells;

  std::string Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);
  // Photos are rows 1 .. Rows - 2.
  int PhotoCount() const { return Rows > 2 ? Rows - 2 : 0; }
  // The photo rows a window needs to show: up to the last one the list
  // writes (the rows after it are empty, however many the list declares).
  int ShownPhotoRows() const {
    const auto last = Cells.lower_bound(PhotoCount() + 1);
    return last == Cells.begin() ? 0 : std::prev(last)->first;
  }
  // Header "File Name", "Size", "Type" and one empty row.
  static TPhotoGrid Empty();
};

// The PhotoLibs folder beside the program.
std::filesystem::path InitLibraryRoot(const std::filesystem::path& programDir);

// Full paths of the library folders below `root`, sorted by name; kind -1
// lists every folder, any other kind only those whose coltype equals it.
std::vector<std::string> ListLibraries(const std::filesystem::path& root, int kind);

// Reads `file` with defaults for every missing key; with PathType 1, Path
// becomes the folder that holds the file.
Tlibcfg ReadLibraryConfig(const std::filesystem::path& file);

// Reads a filelist.lst. Raises LibraryError "Cannot open file " + path, or
// "File contains no data or corrupt file " + path for a list that declares
// no columns or rows.
TPhotoGrid ReadFileList(const std::filesystem::path& file);

// The grid of a library folder: its filelist.lst, or the empty grid when the
// folder has none.
TPhotoGrid LoadLibraryList(const std::filesystem::path& libraryFolder);

// The file an entry names: PathType 1 resolves it inside Path, anything else
// takes it as it stands.
std::string ResolveEntry(const std::string& entry, const Tlibcfg& config);

// Appends the .JPG, .BMP and .GIF files of `folder` (extension compared in
// upper case) in name order; sub-folders are entered where the listing meets
// them when `recursive` is set.
void ScanFolder(const std::filesystem::path& folder, std::vector<std::string>& list,
                bool recursive);

// Photo list files: one full path per line, CR LF.
std::vector<std::string> ReadPhotoList(const std::filesystem::path& file);
void WritePhotoList(const std::filesystem::path& file, const std::vector<std::string>& list);

struct TSelectionCount {
  std::int64_t LibraryPhotos = 0;  // declared PhotoCount of the checked libraries
  std::int64_t Total = 0;          // plus the own photos
};
TSelectionCount CountSelection(const std::vector<std::string>& checkedLibraries,
                               std::size_t ownPhotoCount);

// The project's cell image list: the photos of the checked libraries in
// order, then the own photos, each kept only when it is a BMP or a JPEG by
// content. Written to `projectDir`/imglist.lst when projectDir is not empty.
// An entry that cannot be read, is no regular file (a pipe, a device) or
// whose name holds a line break (which would split its line of the list)
// is left out with the line "Skipped photo: " + the reason in `progress`.
std::vector<std::string> BuildCellImageList(const std::vector<std::string>& checkedLibraries,
                                            const std::vector<std::string>& ownPhotos,
                                            const std::filesystem::path& projectDir,
                                            TProgress& progress = NoProgress());

// The entries of a folder sorted by name, so every listing is repeatable;
// an unreadable folder lists nothing.
std::vector<std::filesystem::directory_entry> SortedEntries(const std::filesystem::path& folder);

}  // namespace zb
