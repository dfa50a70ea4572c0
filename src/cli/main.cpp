// SPDX-License-Identifier: GPL-3.0-or-later
// zorbel-cli: creates and renders mosaic projects from the command line.
#include <unistd.h>

#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_export.h"
#include "cli/cli_info.h"
#include "cli/cli_options.h"
#include "cli/cli_project.h"
#include "foundation/parallel.h"
#include "library/library_builder.h"
#include "library/library_roots.h"
#include "zb_version.h"

namespace fs = std::filesystem;
using namespace zb::cli;

namespace {

// Turns the command line into one TCliCommand, runs the function that matches its kind and
// converts the outcome into an exit code. Paths, tables, JSON and render log lines go to standard
// output, while notes, summaries and progress go to standard error, so the results can be piped.
// Failures travel as exceptions: the Run functions return 0 or throw, and main prints the message
// and picks the code. Creating and rendering are separate steps joined by the project file path,
// which the demo always passes on to RenderProject and create only on request.
int RunCreate(const TCliCommand& command) {
  const TCreateOptions& options = command.Create;
  const fs::path programDir = ProgramDir();
  const TCreatedProject made = CreateProject(options, programDir);
  const TWorkingProject& w = made.Working;
  for (const std::string& note : w.Notes) std::cerr << "zorbel-cli: note: " << note << '\n';
  // Flushed before a possible render, so a program reading the pipe gets the project path at once
  // and still has it if the render fails later.
  std::cout << made.ProjectFile.string() << '\n' << std::flush;
  std::cerr << made.Project.MosaicWidth << " x " << made.Project.MosaicHeight << " pixels, "
            << w.CellCount << " cells of " << made.Project.CellWidth << " x "
            << made.Project.CellHeight << ", " << made.CellImageList.size() << " photos\n";
  // The render settings come from the create options here, but the progress choice from the
  // command; RunRender reads them all from the command. NoCache is negated because RenderProject
  // takes useCache.
  if (options.Render)
    RenderProject(made.ProjectFile, programDir, options.Seed, options.SafeMode, std::cout,
                  std::cerr, !options.NoCache, command.Progress);
  return 0;
}

int RunRender(const TCliCommand& command) {
  RenderProject(command.Target, ProgramDir(), command.Seed, command.SafeMode, std::cout,
                std::cerr, !command.NoCache, command.Progress);
  return 0;
}

int RunDemo(const TCliCommand& command) {
  const fs::path programDir = ProgramDir();
  std::error_code ec;
  // The error_code overload reports failure without throwing, so it can become a TCliError that
  // names the folder and a remedy. A folder that already exists is no error.
  fs::create_directories(command.Target, ec);
  if (ec)
    throw TCliError("Cannot create folder " + command.Target + ": " + ec.message() +
                        " (choose a folder you can write to)",
                    kExitFailure);
  const TCreatedProject made = CreateProject(DemoOptions(programDir, command.Target), programDir);
  for (const std::string& note : made.Working.Notes) std::cerr << "zorbel-cli: note: " << note << '\n';
  // The seed, safe mode and cache choice come from the command line, not from the options that
  // DemoOptions returned.
  const TRenderOutcome outcome = RenderProject(made.ProjectFile, programDir, command.Seed,
                                               command.SafeMode, std::cout, std::cerr,
                                               !command.NoCache, command.Progress);
  std::cout << "Project: " << outcome.ProjectFolder.string() << '\n';
  for (const fs::path& file : outcome.OutputFiles) std::cout << "Output: " << file.string() << '\n';
  return 0;
}

// Skipped files are told on standard error as they are met, between the
// progress lines.
class TSkipReport final : public zb::TProgress {
 public:
  // Descriptor 2 is standard error, the stream the progress is written to, so the terminal test
  // must ask about that one.
  explicit TSkipReport(TProgressShow show) : progress_(std::cerr, isatty(2), show) {}
  void Stage(const std::string& name, std::int64_t steps) override { progress_.Stage(name, steps); }
  void Step(std::int64_t done) override { progress_.Step(done); }
  void Log(const std::string& line) override {
    // The progress line is cleared first, or the message would run into its unfinished text.
    progress_.ClearLine();
    std::cerr << line << '\n';
  }
  void Finish() { progress_.Finish(); }

 private:
  TStageProgress progress_;
};

int RunLibraries(bool json) {
  if (json) {
    std::cout << LibraryJson(ProgramDir());
    return 0;
  }
  const std::string table = LibraryTable(ProgramDir());
  // Having no library is not a failure: standard output stays empty, the hint goes to standard
  // error and the exit code is 0. The user's root is named only when there is one.
  if (table.empty()) {
    std::cerr << "zorbel-cli: no photo libraries in " << zb::InitLibraryRoot(ProgramDir()).string();
    if (!zb::UserLibraryRoot().empty()) std::cerr << " or " << zb::UserLibraryRoot().string();
    std::cerr << "; make one with: zorbel-cli library NAME FOLDER...\n";
    return 0;
  }
  std::cout << table;
  return 0;
}

int RunLibrary(const TLibraryOptions& options, TProgressShow show) {
  zb::TLibraryBuildRequest request;
  request.Name = options.Name;
  for (const std::string& folder : options.Folders) request.Folders.emplace_back(folder);
  request.Recursive = options.Recursive;
  request.Tile = options.Tile;
  request.Replace = options.Replace;
  const fs::path userRoot = zb::UserLibraryRoot();
  TSkipReport report(show);
  try {
    const zb::TLibraryBuildResult made =
        zb::BuildPhotoLibrary(userRoot, {zb::InitLibraryRoot(ProgramDir())}, request, report);
    // Ends the progress display before the result is printed; the catch block does the same before
    // it throws, so neither path leaves a progress line open.
    report.Finish();
    std::cout << made.Folder.string() << '\n';
    // Only the folder goes to standard output. With one photo and two skipped files this line
    // reads "1 photo, 2 files skipped".
    std::cerr << made.PhotoCount << (made.PhotoCount == 1 ? " photo" : " photos");
    if (!made.Skipped.empty()) std::cerr << ", " << made.Skipped.size()
                << (made.Skipped.size() == 1 ? " file skipped" : " files skipped");
    std::cerr << '\n';
  } catch (const zb::LibraryBuildError& e) {
    report.Finish();
    std::error_code ec;
    // The hint depends on the disk, not on the exception: it needs a user root, no --replace and
    // an existing entry of that name. With the error_code overload a failed check counts as not
    // taken instead of throwing out of this handler.
    const bool taken = !options.Replace && !userRoot.empty() &&
                       fs::exists(userRoot / options.Name, ec);
    throw TCliError(std::string(e.what()) + (taken ? " Add --replace to replace it." : ""),
                    kExitFailure);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    // Running without arguments is a usage error, so the text goes to standard error with
    // kExitUsage; the Help case prints the same text to standard output and returns 0.
    std::cerr << UsageText();
    return kExitUsage;
  }
  try {
    // Parsing sits inside the try block so that a bad command line is reported in the same way as
    // a failing command.
    const TCliCommand command = ParseCommandLine(args);
    // --threads N (command.Threads, 0 when not given) is handed to the core's
    // thread count here, before the command runs.
    if (command.Threads > 0) zb::SetThreadCount(command.Threads);
    switch (command.Kind) {
      case TCliCommand::TKind::Help:
        std::cout << (command.HelpCommand ? "Usage:\n" + CommandHelp(command.HelpCommand) : UsageText());
        return 0;
      case TCliCommand::TKind::Version:
        std::cout << zb::VersionText("zorbel-cli");
        return 0;
      case TCliCommand::TKind::Create: return RunCreate(command);
      case TCliCommand::TKind::Render: return RunRender(command);
      case TCliCommand::TKind::Demo: return RunDemo(command);
      case TCliCommand::TKind::Library: return RunLibrary(command.Library, command.Progress);
      case TCliCommand::TKind::Libraries: return RunLibraries(command.Json);
      case TCliCommand::TKind::Info: {
        const TProjectInfo info = ProjectInfo(LoadCliProject(command.Target, ProgramDir()));
        std::cout << (command.Json ? ProjectInfoJson(info) : ProjectInfoText(info));
        return 0;
      }
      case TCliCommand::TKind::Export:
        RunExportCommand(command.Export, ProgramDir(), std::cout, std::cerr);
        return 0;
    }
  } catch (const TCliError& e) {
    std::cerr << "zorbel-cli: " << e.what() << '\n';
    // A TCliError brings its own exit code, which keeps usage errors distinct from failures; other
    // exceptions carry none and end as kExitFailure.
    return e.ExitCode();
  } catch (const std::exception& e) {
    std::cerr << "zorbel-cli: " << e.what() << '\n';
    return kExitFailure;
  }
  // Reached only if Kind matches no case, since each case returns.
  return 0;
}
