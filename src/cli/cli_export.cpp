// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_export.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <system_error>

#include "cli/cli_options.h"
#include "cli/cli_project.h"
#include "export/web_mosaic.h"
#include "imaging/image_files.h"
#include "model/mask_catalogue.h"
#include "model/project_files.h"
#include "viewer/core/project_commands.h"

namespace fs = std::filesystem;

namespace zb::cli {

namespace {

[[noreturn]] void Failure(const std::string& message) { throw TCliError(message, kExitFailure); }

// An export's percentage as one stage of the command line's progress.
class TExportProgress final : public TProgress {
 public:
  TExportProgress(TStageProgress& stages, const std::string& what) : stages_(stages) { stages_.Stage(what, 100); }
  void Progress(int percent) override { stages_.Step(std::clamp(percent, 0, 100)); }

 private:
  TStageProgress& stages_;
};

}  // namespace

TExportCommand ParseExportCommand(const std::vector<std::string>& args) {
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
  const fs::path file = ProjectFileFromArgument(fs::absolute(command.Project, ec));
  if (!fs::is_regular_file(file, ec)) Failure("No project at " + command.Project);
  const int version = ReadProjectVersion(file);
  if (version < 0 || version > 100)
    Failure("Project format version " + std::to_string(version) + " is not supported: " + file.string());

  TzbProject07 project;
  std::vector<std::string> photos;
  try {
    if (!LoadProjectFiles(project, file, photos)) Failure("No project at " + command.Project);
  } catch (const TCliError&) {
    throw;
  } catch (const std::exception& e) {
    Failure(e.what());
  }
  if (project.ProjectStage < 2)
    Failure("The project " + project.Projectpath + " has no drawn mosaic yet: render it first (zorbel-cli render " +
            command.Project + ")");

  const bool terminal = (&progress == &std::cerr) && isatty(2);
  TStageProgress stages(progress, terminal, command.Show);
  try {
    const TMosaicPicture picture = TMosaicPicture::FromPages(project);
    TExportSettings settings = command.Settings;
    if (project.Ppi > 0) settings.Ppi = project.Ppi;
    if (!command.Web) {
      TExportProgress shown(stages, "Writing " + command.Output);
      ExportPicture(picture, fs::absolute(command.Output, ec), command.Format, settings, shown);
      stages.Finish();
      out << fs::absolute(command.Output, ec).string() << '\n' << std::flush;
      return;
    }
    const fs::path viewer = WebViewerFolder(programDir);
    // The cell table needs the saved layout; the grids are rebuilt over the
    // main image as a reopened project does (a small decode is enough here).
    TBitmap32 mainImage;
    try {
      LoadImageFile32Scaled(mainImage, project.MainimageFilename, 8);
    } catch (const std::exception&) {
      mainImage.SetSize(64, 64, Color32(128, 128, 128));
    }
    LoadLayers(project, TMaskCatalogue(programDir / "masks"), mainImage, NoProgress());
    const TCellTable table = BuildCellTable(project, photos);
    TExportProgress shown(stages, "Writing the web mosaic " + command.Output);
    ExportWebMosaic(picture, table, command.Output, viewer, settings, shown);
    stages.Finish();
    out << (fs::absolute(command.Output, ec) / "index.html").lexically_normal().string() << '\n' << std::flush;
  } catch (const TCliError&) {
    throw;
  } catch (const std::exception& e) {
    stages.Finish();
    Failure(e.what());
  }
}

}  // namespace zb::cli
