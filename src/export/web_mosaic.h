// SPDX-License-Identifier: GPL-3.0-or-later
// The zoomable web mosaic: a folder that shows the mosaic in a browser,
// from the folder itself (file://) or from any static web server, with no
// request leaving the folder:
//
//   index.html          the page
//   mosaic.dzi          the deep-zoom description (Deep Zoom layout)
//   mosaic_files/       the pyramid of JPEG tiles, written by libvips
//   mosaic.jpg          the whole mosaic at its own size, to download
//   cells.js            the mosaic's size, print size and tiles, the cell table
//   viewer/             the viewer library, its pictures and licence, our script
//
// The page and the viewer are installed data (the folder "web" beside the
// programs), copied into each export.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "export/mosaic_export.h"
#include "imaging/bitmap32.h"
#include "model/project.h"

namespace zb {

// Tiles of the pyramid: 254 pixels and one pixel of overlap, 256 in all.
inline constexpr int kWebTileSize = 254;
inline constexpr int kWebTileOverlap = 1;

// A placed cell: its rectangle in mosaic pixels and the photo it shows (an
// index into TCellTable::Photos).
struct TCellPlace {
  TRect Rect;
  int Photo = 0;
};

// The cells of the mosaic in drawing order (layer 1 first), so the last one
// that holds a point is the one on top, and the file names of their photos.
struct TCellTable {
  std::string Title;
  std::vector<std::string> Photos;  // file names without folders, each once
  std::vector<TCellPlace> Cells;
};

// The placed cells of the enabled layers whose photo is a line of
// `photoList` (the project's cell image list), in drawing order; a photo is
// named by its file name only, so the page tells no folders of the user's.
TCellTable BuildCellTable(const TzbProject07& project, const std::vector<std::string>& photoList);

// What the page tells besides the cells: the pyramid's scale over the
// mosaic (its deepest level is Detail times the mosaic's size), the print
// resolution, and the download (its file name in the folder and its size).
struct TWebPageFacts {
  int Detail = 1;
  int Ppi = 0;
  std::string Download;
  std::uint64_t DownloadBytes = 0;
};

// The text of cells.js: one assignment of window.zorbelMosaic, an object
// with the mosaic's size, the tile layout, the page facts, the photo names
// and the cells as a flat list of left, top, width, height, photo (in
// pixels of the mosaic, whatever the detail of the pyramid).
std::string CellTableScript(const TCellTable& table, int width, int height, const TWebPageFacts& facts = {});

// A text as a JSON string literal; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);

// The installed page and viewer: the folder "web" in the program folder.
std::filesystem::path WebViewerFolder(const std::filesystem::path& programDir);

// Why `folder` cannot take a web mosaic, or empty when it can: it may be
// missing, empty or an earlier web mosaic (nothing in it but the names
// above); anything else is refused, so no file of the user's is replaced.
std::string WebFolderProblem(const std::filesystem::path& folder);

// Writes the web mosaic of `picture` with `table` into `folder`, taking the
// page and viewer from `viewerFolder`: the page, cells.js, `picture` as
// mosaic.jpg (JpegQuality) and the pyramid. The pyramid's deepest level is
// `deepest` when given (the mosaic drawn a whole number of times larger,
// TMosaicPicture::Drawn), else `picture`; the levels above are reduced from
// it. Everything is written into a new folder beside `folder`, which then
// takes its place (an earlier web mosaic there is removed). Raises
// ExportError, leaving `folder` as it was.
void ExportWebMosaic(const TMosaicPicture& picture, const TCellTable& table,
                     const std::filesystem::path& folder,
                     const std::filesystem::path& viewerFolder, const TExportSettings& settings,
                     TProgress& progress = NoProgress(), const TMosaicPicture* deepest = nullptr);

}  // namespace zb
