// SPDX-License-Identifier: GPL-3.0-or-later
// What zorbel-cli tells about a project for people and for scripts: "info"
// (its size, cells, pages, stage, photos and files, as text or JSON) and the
// list of its placed cells that "export PROJECT placements.csv|.json"
// writes. The fields are documented in the manual page zorbel-cli(1).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/project.h"

namespace zb::cli {

// A project read for the command line: its settings, its cell image list
// and, from stage 1 on, its layers with their cells.
struct TCliProject {
  std::filesystem::path File;  // its project.ZB8
  TzbProject07 Project;
  std::vector<std::string> Photos;  // the cell image list
};

// Loads the project at `argument` (its folder or project.ZB8). Raises
// TCliError with kExitFailure when there is none or it cannot be read.
TCliProject LoadCliProject(const std::string& argument, const std::filesystem::path& programDir);

struct TProjectInfo {
  std::string Folder, Name;
  int Stage = 0;
  int Width = 0, Height = 0, Ppi = 0, CellWidth = 0, CellHeight = 0;
  int PageWidth = 0, PageHeight = 0, PageColumns = 1, PageRows = 1;
  struct TLayer {
    int Number = 0;
    std::int64_t Cells = 0, Placed = 0;
  };
  std::vector<TLayer> Layers;  // the enabled layers
  int PhotosListed = 0, PhotosUsed = 0, PhotosSkipped = 0;
  std::vector<std::string> Outputs;  // the page files that exist
  std::vector<std::string> Reports;  // the report files that exist
};

// "new", "laid out" or "drawn".
const char* StageName(int stage);

TProjectInfo ProjectInfo(const TCliProject& project);
std::string ProjectInfoText(const TProjectInfo& info);
std::string ProjectInfoJson(const TProjectInfo& info);

// Every placed cell of the enabled layers in drawing order: its layer, its
// rectangle in mosaic pixels, the photo's path, its flips and differences.
std::string PlacementsCsv(const TCliProject& project);
std::string PlacementsJson(const TCliProject& project);

// A field of a CSV line: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);

}  // namespace zb::cli
