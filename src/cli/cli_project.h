// SPDX-License-Identifier: GPL-3.0-or-later
// What zorbel-cli does with a parsed command: builds a mode window's
// working project from the options (the window's defaults, then its "Apply
// settings" with the same calculator), creates the project on disk, renders
// a project and runs the demo. Everything raises TCliError with a one-line
// message on failure.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_progress.h"
#include "imaging/resample.h"
#include "library/catalogue.h"
#include "model/project.h"
#include "setup/mode_settings.h"
#include "setup/size_calculator.h"

namespace zb::cli {

// The folder of the running program (where masks, PhotoLibs, config and
// demo are).
std::filesystem::path ProgramDir();

// The working project of a mode window after "Apply settings".
struct TWorkingProject {
  TzbProject07 Project;
  TSizeControls Controls;  // the calculator's controls as they ended
  TSize MainImageSize;
  std::vector<std::string> CheckedLibraries;  // full paths, in the window's list order
  std::vector<std::string> OwnPhotos;
  TSelectionCount Selection;
  std::int64_t CellCount = 0;
  // What the calculator changed in the typed values (custom sizes cut back
  // to their limit), one line each, for standard error.
  std::vector<std::string> Notes;
};

// Builds the working project that the window of options.Mode would create
// from these choices, with the configuration below `programDir`: unknown
// libraries, masks or patterns and sizes that leave no cell are refused
// (kExitUsage); a missing or unreadable main image or photo, or no photo
// selected at all ("You have not load any images for cells"), fail with
// kExitFailure.
TWorkingProject BuildWorkingProject(const TCreateOptions& options,
                                    const std::filesystem::path& programDir);

struct TCreatedProject {
  std::filesystem::path ProjectFile;  // project.ZB8
  TzbProject07 Project;               // the settings written
  std::vector<std::string> CellImageList;
  TWorkingProject Working;
};

// Builds the working project and creates it on disk below
// options.ProjectsDir (the default projects folder when empty), as "Create
// Photo Mosaic" does.
TCreatedProject CreateProject(const TCreateOptions& options, const std::filesystem::path& programDir,
                              std::chrono::system_clock::time_point now =
                                  std::chrono::system_clock::now());

struct TRenderOutcome {
  std::filesystem::path ProjectFolder;
  std::vector<std::filesystem::path> OutputFiles;  // output.bmp or the page files
};

// Renders the project at `project` (its folder or its project.ZB8) by its
// stage: every log line goes to `log`, ending with how the job ended and how
// many photos it skipped; the progress of each stage goes to `progress` as
// `show` asks (on a terminal only when Auto; a terminal is standard error
// when `progress` is std::cerr). A job that fails, and one that could draw
// no photo at all, raise TCliError. Without `useCache` the photos are signed
// without the signature cache, which is neither read nor written.
TRenderOutcome RenderProject(const std::filesystem::path& project,
                             const std::filesystem::path& programDir,
                             std::optional<std::uint32_t> seed, bool safeMode, std::ostream& log,
                             std::ostream& progress, bool useCache = true,
                             TProgressShow show = TProgressShow::Auto);

// The table of `zorbel-cli libraries`: a header, then one line per photo
// library as the mode windows list them (the program's, then the user's):
// its name, its photo count as its libcfg.cfg declares it, "tile" or
// "photo", and its folder. Empty when there is no library at all.
std::string LibraryTable(const std::filesystem::path& programDir);
// The same list as JSON: an array of objects with "name", "photos", "kind"
// ("photo" or "tile") and "folder".
std::string LibraryJson(const std::filesystem::path& programDir);

// The options of the demo project: Beginner defaults, the two demo photo
// libraries, the demo main image, A3 at 72 PPI with 32 x 24 cells.
TCreateOptions DemoOptions(const std::filesystem::path& programDir,
                           const std::filesystem::path& outDir);

}  // namespace zb::cli
