// zorbel-cli: creates and renders mosaic projects from the command line.
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_project.h"

namespace fs = std::filesystem;
using namespace zb::cli;

namespace {

int RunCreate(const TCreateOptions& options) {
  const fs::path programDir = ProgramDir();
  const TCreatedProject made = CreateProject(options, programDir);
  const TWorkingProject& w = made.Working;
  std::cout << made.ProjectFile.string() << '\n' << std::flush;
  std::cerr << made.Project.MosaicWidth << " x " << made.Project.MosaicHeight << " pixels, "
            << w.CellCount << " cells of " << made.Project.CellWidth << " x "
            << made.Project.CellHeight << ", " << made.CellImageList.size() << " photos\n";
  if (options.Render)
    RenderProject(made.ProjectFile, programDir, options.Seed, options.SafeMode, std::cout,
                  std::cerr, !options.NoCache);
  return 0;
}

int RunRender(const TCliCommand& command) {
  RenderProject(command.Target, ProgramDir(), command.Seed, command.SafeMode, std::cout,
                std::cerr, !command.NoCache);
  return 0;
}

int RunDemo(const TCliCommand& command) {
  const fs::path programDir = ProgramDir();
  std::error_code ec;
  fs::create_directories(command.Target, ec);
  if (ec) throw TCliError("Cannot create folder " + command.Target, kExitFailure);
  const TCreatedProject made = CreateProject(DemoOptions(programDir, command.Target), programDir);
  const TRenderOutcome outcome = RenderProject(made.ProjectFile, programDir, command.Seed,
                                               command.SafeMode, std::cout, std::cerr,
                                               !command.NoCache);
  std::cout << "Project: " << outcome.ProjectFolder.string() << '\n';
  for (const fs::path& file : outcome.OutputFiles) std::cout << "Output: " << file.string() << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << UsageText();
    return kExitUsage;
  }
  try {
    const TCliCommand command = ParseCommandLine(args);
    switch (command.Kind) {
      case TCliCommand::TKind::Help:
        std::cout << UsageText();
        return 0;
      case TCliCommand::TKind::Create: return RunCreate(command.Create);
      case TCliCommand::TKind::Render: return RunRender(command);
      case TCliCommand::TKind::Demo: return RunDemo(command);
    }
  } catch (const TCliError& e) {
    std::cerr << "zorbel-cli: " << e.what() << '\n';
    return e.ExitCode();
  } catch (const std::exception& e) {
    std::cerr << "zorbel-cli: " << e.what() << '\n';
    return kExitFailure;
  }
  return 0;
}
