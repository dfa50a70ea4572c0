// SPDX-License-Identifier: GPL-3.0-or-later
// "zorbel-cli export": the drawn mosaic of a project as one picture (PNG,
// JPEG, TIFF) or as a zoomable web mosaic.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli_progress.h"
#include "export/mosaic_export.h"

namespace zb::cli {

struct TExportCommand {
  bool Help = false;
  std::string Project;
  std::string Output;  // the picture file, or the folder with Web
  bool Web = false;
  int WebDetail = 1;  // --web-detail: the deepest level drawn this many times larger
  // OUTPUT .csv or .json: the list of placed cells instead of a picture.
  enum class TList { None, Csv, Json };
  TList Placements = TList::None;
  TPictureFormat Format = TPictureFormat::Png;
  TExportSettings Settings;
  bool Trim = false;  // --trim: the cells' area only
  TProgressShow Show = TProgressShow::Auto;  // --progress, --quiet
};

// Parses the arguments after "export": PROJECT OUT.(png|jpg|jpeg|tif|tiff)
// or PROJECT --web DIR [--web-detail N], with the options of the option
// table's export rows. Raises TCliError with kExitUsage when they are wrong.
TExportCommand ParseExportCommand(const std::vector<std::string>& args);

// Loads the project and writes the export: progress on `progress`, the path
// written on `out`. A project that is not drawn, missing page files and
// write failures raise TCliError with kExitFailure.
void RunExportCommand(const TExportCommand& command, const std::filesystem::path& programDir,
                      std::ostream& out, std::ostream& progress);

}  // namespace zb::cli
