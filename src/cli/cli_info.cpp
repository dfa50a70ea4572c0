// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_info.h"

#include <set>
#include <system_error>

#include "cli/cli_options.h"
#include "export/web_mosaic.h"
#include "imaging/image_files.h"
#include "library/color_index.h"
#include "model/mask_catalogue.h"
#include "model/project_files.h"
#include "render/compositing.h"
#include "viewer/project_commands.h"

namespace fs = std::filesystem;


// GCC 12 warns, falsely, of overlapping copies inside std::string's
// operators where it inlines them into this file (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace zb::cli {

namespace {

// Loads a project for the command line and turns it into facts to print. LoadCliProject gives a
// TCliProject, whose layers are filled from stage 1 on; ProjectInfo counts over it and looks on
// disk for the page and report files, and two formatters write that one TProjectInfo as text or
// JSON. The placement lists skip ProjectInfo and walk the cells directly, through the same visitor
// that counts the photos used. The JSON is put together by hand, so each list takes care of its
// own commas and of being empty.
[[noreturn]] void Failure(const std::string& message) { throw TCliError(message, kExitFailure); }

// The report files a render writes beside the pages.
constexpr const char* kReports[] = {"PositionTable.txt", "FileUsageCounter.txt", "FinalDiff.txt", "stat.bmp",
                                    "TilePlan.txt"};

std::string Json(const std::string& text) { return JsonString(text); }

// The opening bracket is not indented, as it follows a key on the same line. Items stand two
// blanks deeper than `indent`, and the closing bracket at `indent`. An empty list is "[]" without
// a line break.
std::string JsonList(const std::vector<std::string>& items, const std::string& indent) {
  if (items.empty()) return "[]";
  std::string s = "[\n";
  for (std::size_t i = 0; i < items.size(); ++i)
    s += indent + "  " + Json(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
  return s + indent + "]";
}

// Calls `visit` with the layer number (from 1), the cell and its photo's path. Cells that are not
// placed, or whose PhotoIndex lies outside the photo list, are passed over, so a visitor can use
// the path without a check. Disabled layers are left out whole.
template <typename Visit>
void ForEachPlacedCell(const TCliProject& p, Visit visit) {
  for (int k = 1; k <= kLayerCount; ++k) {
    const TZBLayer& layer = p.Project.Layer(k);
    if (!layer.Enabled) continue;
    for (const TLayerCell& cell : layer.Cells)
      if (cell.Placed && cell.PhotoIndex >= 0 && std::size_t(cell.PhotoIndex) < p.Photos.size())
        visit(k, cell, p.Photos[std::size_t(cell.PhotoIndex)]);
  }
}

}  // namespace

TCliProject LoadCliProject(const std::string& argument, const fs::path& programDir) {
  std::error_code ec;
  TCliProject p;
  p.File = ProjectFileFromArgument(fs::absolute(argument, ec));
  if (!fs::is_regular_file(p.File, ec)) Failure("No project at " + argument);
  // The version is checked before anything is loaded, so a format outside 0 to 100 ends with a
  // message of its own.
  const int version = ReadProjectVersion(p.File);
  if (version < 0 || version > 100)
    Failure("Project format version " + std::to_string(version) + " is not supported: " + p.File.string());
  try {
    if (!LoadProjectFiles(p.Project, p.File, p.Photos)) Failure("No project at " + argument);
    if (p.Project.ProjectStage >= 1) {
      // The grids are rebuilt over the main image as a reopened project
      // does; a small decode is enough for that.
      TBitmap32 mainImage;
      try {
        LoadImageFile32Scaled(mainImage, p.Project.MainimageFilename, 8);
      } catch (const std::exception&) {
        // A missing or unreadable main image is no error here: a plain grey square stands in for
        // it, so the project can still be described or exported after its main image was moved.
        mainImage.SetSize(64, 64, Color32(128, 128, 128));
      }
      LoadLayers(p.Project, TMaskCatalogue(programDir / "masks"), mainImage, NoProgress());
    }
  } catch (const TCliError&) {
    // The Failure raised inside the try block passes through unchanged; other exceptions are
    // turned into one with the same exit status below.
    throw;
  } catch (const std::exception& e) {
    Failure(e.what());
  }
  return p;
}

const char* StageName(int stage) {
  return stage >= 2 ? "drawn" : stage == 1 ? "laid out" : "new";
}

TProjectInfo ProjectInfo(const TCliProject& p) {
  const TzbProject07& project = p.Project;
  TProjectInfo info;
  // A project that holds no path of its own takes the folder its file was found in. The saved
  // index and the reports are looked up in this folder.
  info.Folder = project.Projectpath.empty() ? p.File.parent_path().string() : project.Projectpath;
  info.Name = project.Projectname;
  info.Stage = project.ProjectStage;
  info.Width = project.MosaicWidth;
  info.Height = project.MosaicHeight;
  info.Ppi = project.Ppi;
  info.CellWidth = project.CellWidth;
  info.CellHeight = project.CellHeight;
  const TPageGrid grid = MosaicPageGrid(project);
  info.PageWidth = grid.Width;
  info.PageHeight = grid.Height;
  info.PageColumns = grid.Columns;
  info.PageRows = grid.Rows;
  // Before stage 1 LoadCliProject has loaded no layers, so there is nothing to count. Placed
  // counts the cells' flag alone, whereas PhotosUsed below also needs a valid photo index.
  if (project.ProjectStage >= 1)
    for (int k = 1; k <= kLayerCount; ++k) {
      const TZBLayer& layer = project.Layer(k);
      if (!layer.Enabled) continue;
      TProjectInfo::TLayer row{k, std::int64_t(layer.Cells.size()), 0};
      for (const TLayerCell& cell : layer.Cells) row.Placed += cell.Placed ? 1 : 0;
      info.Layers.push_back(row);
    }
  info.PhotosListed = int(p.Photos.size());
  // A set, so that a photo placed in many cells counts once: three cells showing a.jpg, a.jpg and
  // b.jpg give 2.
  std::set<std::string> used;
  ForEachPlacedCell(p, [&](int, const TLayerCell&, const std::string& photo) { used.insert(photo); });
  info.PhotosUsed = int(used.size());
  // Skipped: photos the saved index marks unusable or whose files can no
  // longer be read.
  if (project.ProjectStage >= 1) {
    TLibInfo index;
    try {
      LoadIndex(index, info.Folder, &p.Photos);
      info.PhotosSkipped = index.SkippedCount();
    } catch (const std::exception&) {
      // Without a usable index each listed photo is tested on its own. PhotosSkipped is still 0
      // here, because the assignment above comes after the calls that can throw.
      for (const std::string& photo : p.Photos) info.PhotosSkipped += PhotoReadable(photo) ? 0 : 1;
    }
  }
  std::error_code ec;
  // Pages are listed row by row, left to right: for two columns and two rows (0,0), (1,0), (0,1),
  // (1,1). Pages without a file are left out, so the list may be shorter than the grid.
  for (int y = 0; y < grid.Rows; ++y)
    for (int x = 0; x < grid.Columns; ++x)
      if (const fs::path page = PageFilePath(project, grid, x, y); fs::is_regular_file(page, ec))
        info.Outputs.push_back(page.string());
  for (const char* name : kReports)
    if (const fs::path file = fs::path(info.Folder) / name; fs::is_regular_file(file, ec))
      info.Reports.push_back(file.string());
  return info;
}

std::string ProjectInfoText(const TProjectInfo& i) {
  std::string s = "Project: " + i.Folder + "\n";
  s += "Name: " + i.Name + "\n";
  s += "Stage: " + std::string(StageName(i.Stage)) + "\n";
  s += "Size: " + std::to_string(i.Width) + " x " + std::to_string(i.Height) + " pixels at " +
       std::to_string(i.Ppi) + " PPI\n";
  s += "Cell: " + std::to_string(i.CellWidth) + " x " + std::to_string(i.CellHeight) + " pixels\n";
  // The total comes first, then the grid: 3 columns and 2 rows give "Pages: 6 (3 x 2 of ...".
  s += "Pages: " + std::to_string(i.PageColumns * i.PageRows) + " (" + std::to_string(i.PageColumns) + " x " +
       std::to_string(i.PageRows) + " of " + std::to_string(i.PageWidth) + " x " + std::to_string(i.PageHeight) +
       " pixels)\n";
  for (const TProjectInfo::TLayer& l : i.Layers)
    s += "Layer " + std::to_string(l.Number) + ": " + std::to_string(l.Cells) + " cells, " +
         std::to_string(l.Placed) + " placed\n";
  s += "Photos: " + std::to_string(i.PhotosListed) + " listed, " + std::to_string(i.PhotosUsed) + " used, " +
       std::to_string(i.PhotosSkipped) + " skipped\n";
  for (const std::string& file : i.Outputs) s += "Output: " + file + "\n";
  for (const std::string& file : i.Reports) s += "Report: " + file + "\n";
  return s;
}

std::string ProjectInfoJson(const TProjectInfo& i) {
  // Generic, as the counts of the layers are 64-bit and the other numbers are int.
  const auto n = [](auto v) { return std::to_string(v); };
  std::string s = "{\n";
  s += "  \"project\": " + Json(i.Folder) + ",\n";
  s += "  \"name\": " + Json(i.Name) + ",\n";
  s += "  \"stage\": " + Json(StageName(i.Stage)) + ",\n";
  s += "  \"width\": " + n(i.Width) + ",\n  \"height\": " + n(i.Height) + ",\n  \"ppi\": " + n(i.Ppi) + ",\n";
  s += "  \"cell_width\": " + n(i.CellWidth) + ",\n  \"cell_height\": " + n(i.CellHeight) + ",\n";
  s += "  \"pages\": {\"columns\": " + n(i.PageColumns) + ", \"rows\": " + n(i.PageRows) +
       ", \"width\": " + n(i.PageWidth) + ", \"height\": " + n(i.PageHeight) + "},\n";
  s += "  \"layers\": [";
  // The comma goes before every row but the first, so the last row needs no special case. With no
  // layers the bracket closes on the same line, as "[]".
  for (std::size_t k = 0; k < i.Layers.size(); ++k)
    s += std::string(k ? "," : "") + "\n    {\"layer\": " + n(i.Layers[k].Number) + ", \"cells\": " +
         n(i.Layers[k].Cells) + ", \"placed\": " + n(i.Layers[k].Placed) + "}";
  s += i.Layers.empty() ? "],\n" : "\n  ],\n";
  s += "  \"photos\": {\"listed\": " + n(i.PhotosListed) + ", \"used\": " + n(i.PhotosUsed) +
       ", \"skipped\": " + n(i.PhotosSkipped) + "},\n";
  s += "  \"outputs\": " + JsonList(i.Outputs, "  ") + ",\n";
  s += "  \"reports\": " + JsonList(i.Reports, "  ") + "\n";
  return s + "}\n";
}

std::string CsvField(const std::string& text) {
  // Quotes inside a quoted field are doubled: the text a"b,c is written as "a""b,c". A text with
  // none of the four characters is returned as it is.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string s = "\"";
  for (char c : text) s += c == '"' ? std::string("\"\"") : std::string(1, c);
  return s + "\"";
}

std::string PlacementsCsv(const TCliProject& p) {
  std::string s =
      "layer,left,top,width,height,photo,flip_h,flip_v,final_diff,match_diff,avg_color_error,max_color_error\n";
  ForEachPlacedCell(p, [&](int layer, const TLayerCell& c, const std::string& photo) {
    // A braced list needs one type for all its values, hence the casts to 64 bits. The order must
    // match the header line above.
    for (const std::int64_t v : {std::int64_t(layer), std::int64_t(c.Rect.Left), std::int64_t(c.Rect.Top),
                                 std::int64_t(c.Rect.Width()), std::int64_t(c.Rect.Height())})
      s += std::to_string(v) + ",";
    s += CsvField(photo);
    // The photo was written without a comma behind it, so each value here brings its own in front
    // and the line ends without one. The flips are written as 0 or 1.
    for (const int v : {int(c.FlipH != 0), int(c.FlipV != 0), c.FinalDiff, c.MatchDiff, c.AvgColorError,
                        c.MaxColorError})
      s += "," + std::to_string(v);
    s += "\n";
  });
  return s;
}

std::string PlacementsJson(const TCliProject& p) {
  std::string s = "{\n  \"project\": " + Json(p.Project.Projectpath) + ",\n  \"width\": " +
                  std::to_string(p.Project.MosaicWidth) + ",\n  \"height\": " +
                  std::to_string(p.Project.MosaicHeight) + ",\n  \"cells\": [";
  // Tells the first cell from the rest for the commas. If it is still true after the walk, no cell
  // was written and the list closes as "[]".
  bool first = true;
  ForEachPlacedCell(p, [&](int layer, const TLayerCell& c, const std::string& photo) {
    const auto n = [](std::int64_t v) { return std::to_string(v); };
    s += std::string(first ? "" : ",") + "\n    {\"layer\": " + n(layer) + ", \"left\": " + n(c.Rect.Left) +
         ", \"top\": " + n(c.Rect.Top) + ", \"width\": " + n(c.Rect.Width()) + ", \"height\": " +
         n(c.Rect.Height()) + ", \"photo\": " + Json(photo) + ", \"flip_h\": " + (c.FlipH ? "true" : "false") +
         ", \"flip_v\": " + (c.FlipV ? "true" : "false") + ", \"final_diff\": " + n(c.FinalDiff) +
         ", \"match_diff\": " + n(c.MatchDiff) + ", \"avg_color_error\": " + n(c.AvgColorError) +
         ", \"max_color_error\": " + n(c.MaxColorError) + "}";
    first = false;
  });
  s += first ? "]\n}\n" : "\n  ]\n}\n";
  return s;
}

}  // namespace zb::cli
