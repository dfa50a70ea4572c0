// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "imaging/image_files.h"
#include "foundation/file_io.h"
#include "foundation/ini_file.h"

namespace fs = std::filesystem;

namespace zb {
namespace {

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 become where char is signed.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Takes the field only when all of it is one number: blanks are trimmed at both ends, then
// from_chars must stop exactly at the end. " 12 " gives 12, while "", "+5" and "12x" fail. A
// failed call may still have written `out` ("12x" leaves 12 there), so callers must test the
// result.
bool ParseInt(std::string_view s, int& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

// Directory iteration has no fixed order, so sorting by name keeps library and photo lists the
// same from run to run. A folder that cannot be opened gives an empty list, and an error midway
// keeps the entries read so far.
std::vector<fs::directory_entry> SortedEntries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}


// Rows are stored sparsely and each is only as long as its last written column, so a missing row
// or a short one reads as empty text.
std::string TPhotoGrid::Cell(int col, int row) const {
  const auto it = Cells.find(row);
  if (it == Cells.end() || col < 0 || std::size_t(col) >= it->second.size()) return {};
  return it->second[std::size_t(col)];
}

void TPhotoGrid::SetCell(int col, int row, std::string text) {
  // Cells outside Columns x Rows are dropped silently, so both sizes must be set before the first
  // call. The negative test also protects the cast below, where -1 would become a huge index.
  if (col < 0 || row < 0 || col >= Columns || row >= Rows) return;
  auto& line = Cells[row];
  if (line.size() <= std::size_t(col)) line.resize(std::size_t(col) + 1);
  line[std::size_t(col)] = std::move(text);
}

TPhotoGrid TPhotoGrid::Empty() {
  TPhotoGrid g;
  g.SetCell(0, 0, "File Name");
  g.SetCell(1, 0, "Size");
  g.SetCell(2, 0, "Type");
  return g;
}

fs::path InitLibraryRoot(const fs::path& programDir) { return programDir / "PhotoLibs"; }

// A `kind` of -1 takes every subfolder without opening its configuration; any other value keeps
// those whose coltype equals it.
std::vector<std::string> ListLibraries(const fs::path& root, int kind) {
  std::vector<std::string> out;
  for (const fs::directory_entry& e : SortedEntries(root)) {
    std::error_code ec;
    if (!e.is_directory(ec)) continue;
    if (kind != -1 && ReadLibraryConfig(e.path() / "libcfg.cfg").coltype != kind) continue;
    out.push_back(e.path().string());
  }
  return out;
}

Tlibcfg ReadLibraryConfig(const fs::path& file) {
  const IniFile ini(file);
  const char* s = "LibCFG07";
  Tlibcfg c;
  // Each read passes the field's initial value as the fallback.
  c.colname = ini.ReadString(s, "colname", c.colname);
  c.coltype = ini.ReadInteger(s, "coltype", c.coltype);
  c.PhotoCount = ini.ReadInteger(s, "PhotoCount", c.PhotoCount);
  c.PathType = ini.ReadInteger(s, "PathType", c.PathType);
  c.Path = ini.ReadString(s, "Path", c.Path);
  c.CharFont = ini.ReadString(s, "CharFont", c.CharFont);
  // With PathType 1 the stored path gives way to the folder holding the configuration, so such a
  // library can be moved: /a/Lib/libcfg.cfg yields /a/Lib, and ResolveEntry turns "x.jpg" into
  // /a/Lib/x.jpg.
  if (c.PathType == 1) c.Path = file.parent_path().string();
  return c;
}

// The first line must be "columns,rows", both above 0, or the file is refused. Later lines are
// "column,row,text", and a malformed one is skipped without failing the load.
TPhotoGrid ReadFileList(const fs::path& file) {
  std::string text;
  try {
    text = ReadFileBytes(file, kMaxListFileBytes);
  } catch (const std::runtime_error& e) {
    throw LibraryError(e.what());
  }
  const LibraryError corrupt("File contains no data or corrupt file " + file.string());

  // These views point into `text`, which must stay alive and unchanged until the cells are copied
  // out.
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }
  if (lines.empty()) throw corrupt;
  const std::size_t comma = lines[0].find(',');
  int cols = 0, rows = 0;
  if (comma == std::string_view::npos || !ParseInt(lines[0].substr(0, comma), cols) ||
      !ParseInt(lines[0].substr(comma + 1), rows) || cols <= 0 || rows <= 0)
    throw corrupt;

  TPhotoGrid grid;
  grid.Columns = cols;
  grid.Rows = rows;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.substr(0, 3) == "cw ") continue;
    const std::size_t c1 = line.find(',');
    if (c1 == std::string_view::npos) continue;
    // Only the first two commas separate fields, so the text may hold more: "0,5,a,b.jpg" puts
    // "a,b.jpg" in column 0, row 5.
    const std::size_t c2 = line.find(',', c1 + 1);
    if (c2 == std::string_view::npos) continue;
    int col = 0, row = 0;
    if (!ParseInt(line.substr(0, c1), col) || !ParseInt(line.substr(c1 + 1, c2 - c1 - 1), row))
      continue;
    // Only the entry, size and type columns are ever read.
    if (col > 2) continue;
    grid.SetCell(col, row, std::string(line.substr(c2 + 1)));
  }
  return grid;
}

TPhotoGrid LoadLibraryList(const fs::path& libraryFolder) {
  const fs::path list = libraryFolder / "filelist.lst";
  std::error_code ec;
  // A list whose existence cannot be determined counts as absent too; one that exists but is
  // corrupt raises LibraryError.
  if (!fs::exists(list, ec)) return TPhotoGrid::Empty();
  return ReadFileList(list);
}

std::string ResolveEntry(const std::string& entry, const Tlibcfg& config) {
  // Joining an absolute entry yields the entry itself, and joining an empty one yields the folder
  // with a trailing separator.
  if (config.PathType == 1) return (fs::path(config.Path) / entry).string();
  return entry;
}

namespace {

// The text from the last dot of the file name on (".jpg" for ".jpg" too),
// empty without a dot.
std::string ExtensionOf(const fs::path& file) {
  // fs::path::extension() returns nothing for a name such as ".jpg", hence the search by hand.
  const std::string name = file.filename().string();
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

void ScanFolderOnce(const fs::path& folder, std::vector<std::string>& list, bool recursive,
                    std::set<std::pair<std::uintmax_t, std::uintmax_t>>& entered) {
  // Every folder is entered once, however many links lead to it, so a link
  // to a folder above ends instead of descending until the system refuses.
  struct stat st {};
  // stat follows links, so a link and its target give the same device and inode pair, and the
  // second visit returns here. A folder that cannot be examined is skipped.
  if (::stat(folder.c_str(), &st) != 0 ||
      !entered.emplace(std::uintmax_t(st.st_dev), std::uintmax_t(st.st_ino)).second)
    return;
  for (const fs::directory_entry& e : SortedEntries(folder)) {
    std::error_code ec;
    if (e.is_directory(ec)) {
      // Descending at once places a subfolder's pictures where its name sorts among its siblings.
      if (recursive) ScanFolderOnce(e.path(), list, true, entered);
      continue;
    }
    const std::string ext = Upper(ExtensionOf(e.path()));
    if (ext == ".JPG" || ext == ".BMP" || ext == ".GIF" || IsVipsPictureExtension(ext))
      list.push_back(e.path().string());
  }
}

}  // namespace

void ScanFolder(const fs::path& folder, std::vector<std::string>& list, bool recursive) {
  // The set lasts for one call and `list` is appended to, so scanning the same folder twice
  // repeats its pictures.
  std::set<std::pair<std::uintmax_t, std::uintmax_t>> entered;
  ScanFolderOnce(folder, list, recursive, entered);
}

std::vector<std::string> ReadPhotoList(const fs::path& file) {
  std::string text;
  try {
    text = ReadFileBytes(file, kMaxListFileBytes);
  } catch (const std::runtime_error& e) {
    throw LibraryError(e.what());
  }
  // Every line is an entry, empty ones too, so the list is the file's lines.
  std::vector<std::string> list;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    list.push_back(std::move(line));
    pos = end + 1;
  }
  return list;
}

void WritePhotoList(const fs::path& file, const std::vector<std::string>& list) {
  std::string text;
  // Every entry ends with a line break, the last included, so ReadPhotoList returns the same list
  // as long as no entry contains a newline.
  for (const std::string& p : list) text += p + "\r\n";
  try {
    WriteFileBytes(file, text);
  } catch (const std::runtime_error& e) {
    throw LibraryError(e.what());
  }
}

TSelectionCount CountSelection(const std::vector<std::string>& checkedLibraries,
                               std::size_t ownPhotoCount) {
  TSelectionCount n;
  // The counts come from the configurations, not the lists, so the total can differ from the
  // number of photos BuildCellImageList keeps.
  for (const std::string& lib : checkedLibraries)
    n.LibraryPhotos += ReadLibraryConfig(fs::path(lib) / "libcfg.cfg").PhotoCount;
  n.Total = n.LibraryPhotos + std::int64_t(ownPhotoCount);
  return n;
}

// Library photos come first, in the order of the checked libraries, then the user's own;
// duplicates stay.
std::vector<std::string> BuildCellImageList(const std::vector<std::string>& checkedLibraries,
                                            const std::vector<std::string>& ownPhotos,
                                            const fs::path& projectDir, TProgress& progress) {
  std::vector<std::string> list;
  const auto keep = [&list, &progress](const std::string& path) {
    std::error_code ec;
    // The folder test also drops empty cells of PathType 1 libraries, which resolve to the library
    // folder.
    if (path.empty() || fs::is_directory(path, ec)) return;
    // A name with a line break would split into two entries in imglist.lst. It is logged with the
    // breaks escaped, keeping the message on one line.
    if (path.find_first_of("\r\n") != std::string::npos) {
      std::string shown;
      for (char c : path) shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
      progress.Log("Skipped photo: " + shown + ": the name holds a line break");
      return;
    }
    try {
      // Files of an unrecognised type are left out silently; those that raise an error are logged,
      // and the build goes on.
      if (DetectImageFileType(path) != iftOther) list.push_back(path);
    } catch (const ImageFileError& e) {
      progress.Log(std::string("Skipped photo: ") + e.what());
    }
  };
  for (const std::string& lib : checkedLibraries) {
    const Tlibcfg config = ReadLibraryConfig(fs::path(lib) / "libcfg.cfg");
    // Row 0 holds the titles and the last row is left out too: with Rows at 5, rows 1 to 3 are
    // taken.
    const TPhotoGrid grid = LoadLibraryList(lib);
    // Rows the list does not write are empty: no photo there.
    for (const auto& [row, cells] : grid.Cells)
      if (row >= 1 && row <= grid.Rows - 2) keep(ResolveEntry(grid.Cell(0, row), config));
  }
  for (const std::string& p : ownPhotos) keep(p);
  // Written only after all libraries are read, so a corrupt list raises its error before
  // imglist.lst is touched.
  if (!projectDir.empty()) WritePhotoList(projectDir / "imglist.lst", list);
  return list;
}

}  // namespace zb
