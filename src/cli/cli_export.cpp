// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_export.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <system_error>

#include "cli/cli_info.h"
#include "cli/cli_options.h"
#include "cli/cli_project.h"
#include "export/web_mosaic.h"
#include "foundation/file_io.h"
#include "imaging/image_files.h"
#include "model/mask_catalogue.h"
#include "model/project_files.h"
#include "render/render_job.h"
#include "viewer/project_commands.h"

namespace fs = std::filesystem;

namespace zb::cli {

namespace {

// Checks that a project is far enough along, then writes it as a list of cells, one picture or a
// web mosaic, and prints the absolute path of the result. ParseExportCommand turns the arguments
// into a TExportCommand, and RunExportCommand loads the project and takes one of the three ways.
// Progress and the path go to separate streams, so a script can read the path alone. Failures of
// the writers come out as TCliError with the failure status.
[[noreturn]] void Failure(const std::string& message) { throw TCliError(message, kExitFailure); }

// An export's percentage as one stage of the command line's progress.
class TExportProgress final : public TProgress {
 public:
  // The stage starts with the object and has 100 steps, so a percentage is a step number as it
  // stands. `stages` is held by reference and must outlive this object.
  TExportProgress(TStageProgress& stages, const std::string& what) : stages_(stages) { stages_.Stage(what, 100); }
  void Progress(int percent) override { stages_.Step(std::clamp(percent, 0, 100)); }

 private:
  TStageProgress& stages_;
};

}  // namespace

TExportCommand ParseExportCommand(const std::vector<std::string>& args) {
  // The command word is put back in front because ParseCommandLine expects a whole line. A request
  // for help returns a fresh command in which Help alone is set.
  std::vector<std::string> line = {"export"};
  line.insert(line.end(), args.begin(), args.end());
  const TCliCommand command = ParseCommandLine(line);
  if (command.Kind == TCliCommand::TKind::Help) {
    TExportCommand help;
    help.Help = true;
    return help;
  }
  return command.Export;
}

void RunExportCommand(const TExportCommand& command, const fs::path& programDir, std::ostream& out,
                      std::ostream& progress) {
  std::error_code ec;
  TCliProject loaded = LoadCliProject(command.Project, programDir);
  const TzbProject07& project = loaded.Project;
  // The list of cells needs the matched layout only (a render stopped while
  // the pages were drawn has it); pictures need the pages.
  const bool list = command.Placements != TExportCommand::TList::None;
  if (project.ProjectStage < (list ? 1 : 2))
    Failure("The project " + project.Projectpath + " has no " + (list ? "cells laid out" : "drawn mosaic") +
            " yet: render it first (zorbel-cli render " + command.Project + ")");
  if (list) {
    const std::string text = command.Placements == TExportCommand::TList::Csv ? PlacementsCsv(loaded)
                                                                              : PlacementsJson(loaded);
    const fs::path file = fs::absolute(command.Output, ec);
    try {
      WriteFileBytes(file, text);
    } catch (const std::exception& e) {
      Failure(e.what());
    }
    out << file.string() << '\n' << std::flush;
    return;
  }

  // isatty(2) speaks of standard error, so its answer counts only when `progress` is that very
  // stream; a string stream is never taken for a terminal.
  const bool terminal = (&progress == &std::cerr) && isatty(2);
  TStageProgress stages(progress, terminal, command.Show);
  try {
    const TMosaicPicture picture = TMosaicPicture::FromPages(project);
    TExportSettings settings = command.Settings;
    // The project's own resolution wins over the one in the settings, unless it is 0 or less.
    if (project.Ppi > 0) settings.Ppi = project.Ppi;
    if (command.Trim) settings.Area = CellsArea(project);
    if (!command.Web) {
      TExportProgress shown(stages, "Writing " + command.Output);
      ExportPicture(picture, fs::absolute(command.Output, ec), command.Format, settings, shown);
      stages.Finish();
      out << fs::absolute(command.Output, ec).string() << '\n' << std::flush;
      return;
    }
    const fs::path viewer = WebViewerFolder(programDir);
    const TCellTable table = BuildCellTable(project, loaded.Photos);
    // In more detail the deepest level is drawn anew over the whole main
    // image. The project is not needed after this: its cells (about 450
    // bytes each) are moved into the drawing, not copied.
    std::optional<TMosaicPicture> deepest;
    if (command.WebDetail > 1) {
      // From here `project` refers to a moved-from object. Whatever is read from it, the
      // resolution, the trimmed area and the cell table, has to be taken before this line;
      // loaded.Photos stays whole and is used below.
      TzbProject07 drawing = std::move(loaded.Project);
      TBitmap32 mainImage;
      try {
        PrepareDrawing(drawing, mainImage);
      } catch (const std::exception& e) {
        Failure("Cannot read the main image " + drawing.MainimageFilename + ": " + e.what());
      }
      deepest = TMosaicPicture::Drawn(std::move(drawing), std::move(mainImage), loaded.Photos, command.WebDetail);
    }
    TExportProgress shown(stages, "Writing the web mosaic " + command.Output);
    ExportWebMosaic(picture, table, command.Output, viewer, settings, shown, deepest ? &*deepest : nullptr);
    stages.Finish();
    // Normalizing tidies the printed path: "./web" given in /tmp is shown as /tmp/web/index.html.
    out << (fs::absolute(command.Output, ec) / "index.html").lexically_normal().string() << '\n' << std::flush;
  } catch (const TCliError&) {
    throw;
  } catch (const std::exception& e) {
    // The progress line is ended first, so that the error message does not land on it.
    stages.Finish();
    Failure(e.what());
  }
}

}  // namespace zb::cli
