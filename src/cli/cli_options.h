// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of zorbel-cli: its commands, the options of "create"
// (one for every setting of the three mode windows) and the checks that
// need nothing but the command line itself; the options themselves are
// rows of cli_option_table.h. Names that need the program's
// configuration (photo libraries, cell shapes) are checked when the working
// project is built (cli_project.h).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_export.h"
#include "cli/cli_option_table.h"
#include "cli/cli_progress.h"
#include "imaging/bitmap32.h"
#include "model/project.h"
#include "setup/mode_settings.h"
#include "setup/size_calculator.h"

namespace zb::cli {

// Exit statuses: 1 for a request that fails while it is carried out (a
// missing file, no photos, a failed render), 2 for a command line that is
// wrong in itself (unknown command or option, a value out of range, an
// unknown name).
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Ends a command: a one-line message and the exit status to leave with.
class TCliError : public std::runtime_error {
 public:
  TCliError(const std::string& message, int exitCode)
      : std::runtime_error(message), exitCode_(exitCode) {}
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

// Whose defaults and settings a new project gets: the Beginner window, the
// Intermediate ("advanced") window or the Tile mosaic plan window.
enum class TCreateMode { Beginner, Advanced, Tile };

// The Beginner window's presets (none, 10 %, 25 %, 50 %) are those of the
// core's mode settings.
using zb::AlphaPreset;
using zb::EnhancePreset;
using zb::kDefaultPreset;
using zb::kPresetCount;
// "none" (also "0"), "10", "25", "50" (a trailing "%" allowed); -1 otherwise.
int FindPreset(const std::string& name);

// Own photos in the order given: a picture file, a folder (scanned as "Add
// Folder" does) or a photo list file (one path per line).
struct TPhotoSource {
  enum class TKind { Path, List };
  TKind Kind = TKind::Path;
  std::string Path;
};

struct TIntPair {
  int Width = 0, Height = 0;
};
struct TTextPair {
  std::string Width, Height;
};

struct TCreateOptions {
  TCreateMode Mode = TCreateMode::Beginner;
  std::string MainImage;
  std::string ProjectsDir;  // empty: ProjectsRoot()

  // Cell photos.
  std::vector<std::string> Libraries;  // folder names below PhotoLibs
  std::vector<TPhotoSource> Photos;
  bool Recursive = false;

  // Size (the calculator's controls); unset values keep the window's.
  std::string Paper;  // a FindPaper name; empty: the window's default
  std::optional<TTextPair> Custom;
  TLengthUnit Unit = TLengthUnit::Inch;
  std::optional<int> Ppi;
  bool Portrait = false;
  TFitMode Fit = TFitMode::BestFit;
  std::optional<TIntPair> Cell;   // Beginner, Advanced
  std::optional<TTextPair> Tile;  // Tile
  TTileUnit TileUnit = TTileUnit::Inch;
  std::optional<TIntPair> Pages;  // Advanced: multipage output

  // Cell shape, 1-based.
  int Mask = 1;
  int Pattern = 1;

  // Options.
  bool MonoMain = false;
  bool MonoCells = false;
  bool CropCells = true;
  bool UseAll = false;  // Beginner
  int Border = 0;
  TColor BorderColor = 0xFFFFFF;  // 0x00BBGGRR
  int Random = 20;
  int Enhance = kDefaultPreset;  // Beginner presets
  int Alpha = kDefaultPreset;

  // Render options of the Advanced and Tile windows; unset: the window's.
  bool HFlip = false, VFlip = false;  // Advanced
  bool LimitRepeat = false;
  std::optional<int> RepeatRadius;
  std::optional<int> MaxRepeat;
  std::optional<int> MinRepeat;
  std::optional<int> MaxShapeDiff;
  std::optional<int> MaxColorDiff;    // RGB average
  std::optional<int> MaxChannelDiff;  // highest channel
  // Advanced: the enhance and alpha curves, from a curve file or as five
  // points; unset: config/enhance/default.ehc and default.amc.
  std::string EnhanceCurveFile, AlphaCurveFile;
  std::optional<TCurvePoints> EnhancePoints, AlphaPoints;

  // After creating: render at once, as "Create Photo Mosaic" does.
  bool Render = false;
  bool SafeMode = false;
  bool NoCache = false;  // sign every photo without the signature cache
  std::optional<std::uint32_t> Seed;
};

// "library NAME FOLDER...": a photo library of the user's own photos.
struct TLibraryOptions {
  std::string Name;
  std::vector<std::string> Folders;
  bool Recursive = false;
  bool Tile = false;
  bool Replace = false;
};

struct TCliCommand {
  enum class TKind { Help, Version, Create, Render, Demo, Library, Libraries, Export, Info };
  TKind Kind = TKind::Help;
  TCreateOptions Create;
  TLibraryOptions Library;
  TExportCommand Export;
  std::string Target;  // render: the project; demo: the output folder
  std::optional<std::uint32_t> Seed;
  bool SafeMode = false;
  bool NoCache = false;
  TProgressShow Progress = TProgressShow::Auto;  // --progress, --quiet
  int Threads = 0;                               // --threads N; 0: the default (one per processor)
  bool Json = false;                             // info, libraries: --json
  unsigned HelpCommand = 0;                      // "CMD --help": CMD's bit of the option table
};

// Parses the arguments after the program name by the option table
// (cli_option_table.h). Raises TCliError with kExitUsage for anything wrong
// on the command line; no arguments at all also raise it (with the hint to
// ask for --help).
TCliCommand ParseCommandLine(const std::vector<std::string>& args);

// "1024x768" (also "1024X768", "1024,768") into two texts; false when the
// text is not two parts.
bool SplitPair(const std::string& text, std::string& first, std::string& second);

}  // namespace zb::cli
