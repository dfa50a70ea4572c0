// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/web_mosaic.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <vips/vips.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unordered_map>

#include "export/export_target.h"
#include "export/vips_support.h"
#include "foundation/file_io.h"

namespace fs = std::filesystem;

namespace zb {

namespace {

// What an export puts into its folder; a folder holding nothing else is an
// earlier web mosaic and may be replaced.
constexpr std::array<const char*, 5> kWebEntries = {"index.html", "mosaic.dzi", "mosaic_files",
                                                    "cells.js", "viewer"};

// A backslash is part of a name on this system, not a folder's end.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The length of the UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t Utf8Length(const std::string& s, std::size_t i) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and miss the
  // range tests below.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) return 1;
  // C0 and C1 could only begin an overlong form of a one-byte character, so they are left out;
  // they and stray continuation bytes (80 to BF) end in the 0 below.
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  // A sequence cut off by the end of the text is refused before the loop reads its missing bytes.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    cp = cp << 6 | (b(i + k) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past the last code point: E0 80 80 gives 0,
  // which is below 0x800. Two-byte forms need no test, since the smallest lead, C2, already starts
  // at 0x80.
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return n;
}

}  // namespace

// Works in one pass over the layers. A photo gets its number when the first cell that shows it is
// met, so Photos holds only photos in use, in the order of first use.
TCellTable BuildCellTable(const TzbProject07& project, const std::vector<std::string>& photoList) {
  TCellTable table;
  table.Title = project.Projectname;
  std::unordered_map<int, int> photoOf;  // line of the photo list -> index into Photos
  for (const TZBLayer& layer : project.Layers) {
    if (!layer.Enabled) continue;
    for (const TLayerCell& cell : layer.Cells) {
      if (!cell.Placed || cell.PhotoIndex < 0 || std::size_t(cell.PhotoIndex) >= photoList.size()) continue;
      // Cells with PhotoIndex 7, 3, 7 give two photos and the numbers 0, 1, 0. The key is the
      // line, not the name, so two lines with equal file names stay two photos.
      auto [it, added] = photoOf.try_emplace(cell.PhotoIndex, int(table.Photos.size()));
      if (added) table.Photos.push_back(FileNameOf(photoList[std::size_t(cell.PhotoIndex)]));
      table.Cells.push_back({cell.Rect, it->second});
    }
  }
  return table;
}

// Walks the text by whole UTF-8 sequences, so a multi-byte character is either copied complete or
// replaced, and the result is valid UTF-8.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = Utf8Length(text, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(text, i, n);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&') {
      static const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
    i += n;
  }
  return out + "\"";
}

std::string CellTableScript(const TCellTable& table, int width, int height) {
  std::string s;
  // Only an estimate to save reallocations; longer names or numbers just make the string grow.
  s.reserve(64 + table.Photos.size() * 24 + table.Cells.size() * 26);
  s += "// The mosaic and its cells, written by zorbel.\nwindow.zorbelMosaic = {\n";
  s += "\"title\": " + JsonString(table.Title) + ",\n";
  s += "\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) + ",\n";
  s += "\"tileSize\": " + std::to_string(kWebTileSize) + ", \"overlap\": " +
       std::to_string(kWebTileOverlap) + ", \"format\": \"jpg\", \"tiles\": \"mosaic_files/\",\n";
  s += "\"photos\": [";
  for (std::size_t i = 0; i < table.Photos.size(); ++i) {
    // The separator goes ahead of every entry but the first, so an empty table gives "[]" and no
    // trailing comma. A line break replaces nothing but the plain comma, at entries 8, 16 and so
    // on.
    if (i) s += i % 8 ? "," : ",\n";
    s += JsonString(table.Photos[i]);
  }
  s += "],\n\"cells\": [";
  for (std::size_t i = 0; i < table.Cells.size(); ++i) {
    const TCellPlace& c = table.Cells[i];
    if (i) s += i % 16 ? "," : ",\n";
    // Five numbers for each cell with no nesting: a cell at 10,20 of 30 by 40 showing photo 2
    // becomes "10,20,30,40,2". A reader has to step by five, so a changed field count or order
    // must be matched there.
    s += std::to_string(c.Rect.Left) + ',' + std::to_string(c.Rect.Top) + ',' +
         std::to_string(c.Rect.Width()) + ',' + std::to_string(c.Rect.Height()) + ',' +
         std::to_string(c.Photo);
  }
  s += "]\n};\n";
  return s;
}

fs::path WebViewerFolder(const fs::path& programDir) { return programDir / "web"; }

std::string WebFolderProblem(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status st = fs::status(folder, ec);
  if (!fs::exists(st)) return {};
  if (!fs::is_directory(st)) return folder.string() + " is not a folder";
  // The iterator reports trouble through ec instead of throwing; the loop then ends and the test
  // after it tells a read error from a folder that was read to its end.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    bool ours = false;
    // Only names at the top level are compared, by exact spelling; what lies inside "viewer" or
    // "mosaic_files" is not looked at.
    for (const char* entry : kWebEntries) ours = ours || name == entry;
    if (!ours)
      return "The folder " + folder.string() + " holds other files (" + name +
             "): choose an empty folder or a new one";
  }
  if (ec) return "Cannot read the folder " + folder.string() + ": " + ec.message();
  return {};
}

namespace {

// Swaps two folders in one step; false when the file system cannot.
bool ExchangeFolders(const fs::path& a, const fs::path& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Where the file system cannot swap, the earlier web mosaic is moved aside
// under this name for its replacement; a kill before the new one is in
// place leaves it there, and the next export puts it back.
fs::path MovedAsideName(const fs::path& target, const fs::path& staging) {
  const std::string tag = staging.filename().string().substr(target.filename().string().size() + 5);
  return target.parent_path() / (target.filename().string() + ".old-" + tag);
}

// An earlier web mosaic moved aside by an export that was killed before its
// replacement arrived goes back to its place; one whose replacement did
// arrive goes.
void RestoreMovedAside(const fs::path& target) {
  std::error_code ec;
  const std::string prefix = target.filename().string() + ".old-";
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code done;
    if (it->symlink_status(done).type() != fs::file_type::directory) continue;
    if (fs::exists(fs::symlink_status(target, done)))
      fs::remove_all(it->path(), done);
    else
      fs::rename(it->path(), target, done);
  }
}

// The folder the web mosaic goes into: a link to a folder is followed, so
// the folder it points to is written, not the link replaced.
fs::path WebTarget(const fs::path& folder) {
  fs::path target = fs::absolute(folder).lexically_normal();
  if (!target.has_filename()) target = target.parent_path();
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    const fs::path real = fs::canonical(target, ec);
    if (ec || !fs::is_directory(real, ec))
      throw ExportError("The web folder " + target.string() + " is a link to no folder: choose a folder");
    target = real;
  }
  return target;
}

}  // namespace

void ExportWebMosaic(const TMosaicPicture& picture, const TCellTable& table, const fs::path& folder,
                     const fs::path& viewerFolder, const TExportSettings& settings,
                     TProgress& progress) {
  const fs::path target = WebTarget(folder);
  std::error_code ec;
  if (!fs::is_directory(target.parent_path(), ec))
    throw ExportError("Cannot write the web mosaic: no folder " + target.parent_path().string());
  RestoreMovedAside(target);
  RemoveDeadExportLeftovers(target);
  if (const std::string problem = WebFolderProblem(target); !problem.empty()) throw ExportError(problem);
  if (!fs::is_regular_file(viewerFolder / "index.html", ec))
    throw ExportError("The web viewer is missing: no index.html in " + viewerFolder.string());

  const fs::path staging = TemporaryBeside(target);
  const auto discard = [&] {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  };
  try {
    if (!fs::create_directory(staging, ec) || ec)
      throw ExportError("Cannot create the folder " + staging.string() + ": " + ec.message());

    fs::copy(viewerFolder, staging, fs::copy_options::recursive, ec);
    if (ec) throw ExportError("Cannot copy the web viewer into " + staging.string() + ": " + ec.message());
    WriteFileBytes(staging / "cells.js", CellTableScript(table, picture.Width(), picture.Height()));

    VipsImage* image = NewMosaicImage(picture, settings.Ppi);
    const std::string base = (staging / "mosaic").string();
    const std::string suffix = ".jpg[Q=" + std::to_string(std::clamp(settings.TileQuality, 1, 100)) +
                               ",optimize_coding]";
    try {
      RunVipsSave(
          image,
          [&] {
            return vips_dzsave(image, base.c_str(), "layout", VIPS_FOREIGN_DZ_LAYOUT_DZ, "suffix",
                               suffix.c_str(), "tile_size", kWebTileSize, "overlap", kWebTileOverlap,
                               "depth", VIPS_FOREIGN_DZ_DEPTH_ONEPIXEL, nullptr);
          },
          "Cannot write the web mosaic into " + target.string(), progress);
    } catch (...) {
      g_object_unref(image);
      throw;
    }
    g_object_unref(image);

    // The new folder takes the old one's place in one step; the old one is
    // then under the staging name and goes with it. A kill before it is
    // gone leaves it to the next export's clean-up.
    if (fs::exists(fs::symlink_status(target, ec))) {
      if (!ExchangeFolders(staging, target)) {
        if (errno != EINVAL && errno != ENOSYS)
          throw ExportError("Cannot replace the folder " + target.string() + ": " + std::strerror(errno));
        const fs::path old = MovedAsideName(target, staging);
        fs::rename(target, old, ec);
        if (ec) throw ExportError("Cannot replace the folder " + target.string() + ": " + ec.message());
        fs::rename(staging, target, ec);
        if (ec) {
          std::error_code back;
          fs::rename(old, target, back);
          throw ExportError("Cannot write the web mosaic into " + target.string() + ": " + ec.message());
        }
        fs::remove_all(old, ec);
        return;
      }
    } else {
      fs::rename(staging, target, ec);
      if (ec) throw ExportError("Cannot write the web mosaic into " + target.string() + ": " + ec.message());
      return;
    }
  } catch (...) {
    discard();
    throw;
  }
  discard();
}

}  // namespace zb
