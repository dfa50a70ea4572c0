// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_export.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <system_error>

#include "cli/cli_options.h"
#include "cli/cli_project.h"
#include "export/web_mosaic.h"
#include "foundation/parallel.h"
#include "imaging/image_files.h"
#include "model/mask_catalogue.h"
#include "model/project_files.h"
#include "viewer/core/project_commands.h"

namespace fs = std::filesystem;

namespace zb::cli {

namespace {

[[noreturn]] void Usage(const std::string& message) { throw TCliError(message, kExitUsage); }
[[noreturn]] void Failure(const std::string& message) { throw TCliError(message, kExitFailure); }

int ParseQuality(const std::string& text) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || value < 1 || value > 100)
    Usage("--quality takes a number from 1 to 100, not '" + text + "'");
  return value;
}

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
  TExportCommand c;
  std::vector<std::string> positional;
  bool qualityGiven = false, compressionGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i], value;
    if (arg == "--help" || arg == "-h") {
      c.Help = true;
      return c;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    const std::size_t eq = arg.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    const auto takeValue = [&] {
      if (inlineValue) return;
      if (i + 1 >= args.size()) Usage(arg + " needs a value");
      value = args[++i];
    };
    if (arg == "--web") {
      takeValue();
      if (c.Web) Usage("--web is given twice");
      c.Web = true;
      c.Output = value;
    } else if (arg == "--progress" && !inlineValue) {
      c.Show = TProgressShow::Always;
    } else if (arg == "--quiet" && !inlineValue) {
      c.Show = TProgressShow::Never;
    } else if (arg == "--quality") {
      takeValue();
      const int q = ParseQuality(value);
      c.Settings.JpegQuality = q;
      c.Settings.TileQuality = q;
      qualityGiven = true;
    } else if (arg == "--threads") {
      takeValue();
      c.Threads = ParseThreadCount(value);
    } else if (arg == "--tiff-compression") {
      takeValue();
      if (value == "deflate") c.Settings.TiffCompression = TTiffCompression::Deflate;
      else if (value == "jpeg") c.Settings.TiffCompression = TTiffCompression::Jpeg;
      else Usage("--tiff-compression takes deflate or jpeg, not '" + value + "'");
      compressionGiven = true;
    } else {
      Usage("unknown option '" + arg + "' for export (try --help)");
    }
  }
  if (positional.empty()) Usage("export needs a PROJECT (a project folder or its project.ZB8)");
  c.Project = positional[0];
  if (c.Web) {
    if (positional.size() > 1) Usage("unexpected argument '" + positional[1] + "' for export --web");
    if (c.Output.empty()) Usage("--web needs a folder");
    if (compressionGiven) Usage("--tiff-compression is for TIFF pictures, not the web mosaic");
    return c;
  }
  if (positional.size() < 2) Usage("export needs an output picture (.png, .jpg or .tif) or --web DIR");
  if (positional.size() > 2) Usage("unexpected argument '" + positional[2] + "' for export");
  c.Output = positional[1];
  const auto format = PictureFormatFromName(c.Output);
  if (!format || *format == TPictureFormat::Bmp)
    Usage("export writes .png, .jpg (.jpeg) or .tif (.tiff) pictures, not '" + c.Output +
          "' (the page files are the BMP pictures)");
  c.Format = *format;
  if (compressionGiven && c.Format != TPictureFormat::Tiff)
    Usage("--tiff-compression is for TIFF pictures");
  if (qualityGiven && c.Format == TPictureFormat::Png) Usage("--quality is for JPEG, TIFF and the web mosaic");
  return c;
}

std::string ExportUsageText() {
  return R"(  zorbel-cli export PROJECT OUT.png|OUT.jpg|OUT.tif [--quality N] [--tiff-compression deflate|jpeg]
                   [--progress | --quiet]
                                           the drawn mosaic as one picture, with its print
                                           resolution (JPEG quality default 92; TIFF tiled,
                                           deflate unless --tiff-compression jpeg)
  zorbel-cli export PROJECT --web DIR [--quality N] [--progress | --quiet]
                                           the drawn mosaic as a zoomable web page in the
                                           folder DIR (new, empty or an earlier web mosaic):
                                           open DIR/index.html in a browser
)";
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

int RunExport(const std::vector<std::string>& args) {
  const TExportCommand command = ParseExportCommand(args);
  if (command.Threads > 0) SetThreadCount(command.Threads);
  if (command.Help) {
    std::cout << "Usage:\n" << ExportUsageText();
    return 0;
  }
  RunExportCommand(command, ProgramDir(), std::cout, std::cerr);
  return 0;
}

}  // namespace zb::cli
