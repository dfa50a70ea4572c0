// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"
#include "cli/cli_export.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <set>
#include <string_view>

#include "library/library_builder.h"

namespace zb::cli {

namespace {

// Modes an option of "create" belongs to.
constexpr unsigned kBeginner = 1, kAdvanced = 2, kTile = 4;
constexpr unsigned kAllModes = kBeginner | kAdvanced | kTile;

// Commands an option belongs to.
constexpr unsigned kCreate = 1, kRender = 2, kDemo = 4, kLibrary = 8, kLibraries = 16;

unsigned ModeBit(TCreateMode mode) {
  switch (mode) {
    case TCreateMode::Beginner: return kBeginner;
    case TCreateMode::Advanced: return kAdvanced;
    case TCreateMode::Tile: return kTile;
  }
  return 0;
}

const char* ModeName(TCreateMode mode) {
  switch (mode) {
    case TCreateMode::Beginner: return "beginner";
    case TCreateMode::Advanced: return "advanced";
    case TCreateMode::Tile: return "tile";
  }
  return "";
}

[[noreturn]] void Fail(const std::string& message) { throw TCliError(message, kExitUsage); }

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

long long ParseWhole(const std::string& option, const std::string& text, long long lo,
                     long long hi) {
  long long value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (text.empty() || ec != std::errc() || end != last || value < lo || value > hi)
    Fail(option + ": expected a whole number from " + std::to_string(lo) + " to " +
         std::to_string(hi) + ", got '" + text + "'");
  return value;
}

int ParseInt(const std::string& option, const std::string& text, int lo, int hi) {
  return int(ParseWhole(option, text, lo, hi));
}

TIntPair ParseIntPair(const std::string& option, const std::string& text, int lo, int hi) {
  std::string w, h;
  if (!SplitPair(text, w, h)) Fail(option + ": expected WIDTHxHEIGHT, got '" + text + "'");
  return {ParseInt(option, w, lo, hi), ParseInt(option, h, lo, hi)};
}

TTextPair ParseTextPair(const std::string& option, const std::string& text) {
  TTextPair pair;
  if (!SplitPair(text, pair.Width, pair.Height))
    Fail(option + ": expected WIDTHxHEIGHT, got '" + text + "'");
  for (const std::string* side : {&pair.Width, &pair.Height})
    if (!ParseDecimal(*side)) Fail(option + ": '" + *side + "' is not a number");
  return pair;
}

TColor ParseColor(const std::string& option, const std::string& text) {
  std::string hex = text;
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size())
    Fail(option + ": expected a colour RRGGBB, got '" + text + "'");
  const unsigned r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF;
  return TColor(r | (g << 8) | (b << 16));
}

TCurvePoints ParsePoints(const std::string& option, const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == ',')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  if (parts.size() != 10) Fail(option + ": expected ten numbers x1,y1,...,x5,y5");
  TCurvePoints points{};
  for (std::size_t i = 0; i < 5; ++i) {
    points[i].x = ParseInt(option, parts[2 * i], 0, 255);
    points[i].y = ParseInt(option, parts[2 * i + 1], 0, 255);
  }
  return points;
}

template <typename T>
T Choose(const std::string& option, const std::string& text,
         std::initializer_list<std::pair<const char*, T>> choices) {
  std::string names;
  for (const auto& [name, value] : choices) {
    if (Lower(text) == name) return value;
    names += names.empty() ? name : std::string("|") + name;
  }
  Fail(option + ": expected " + names + ", got '" + text + "'");
}

std::uint32_t ParseSeed(const std::string& option, const std::string& text) {
  return std::uint32_t(ParseWhole(option, text, 0, 0xFFFFFFFFll));
}

}  // namespace

int ParseThreadCount(const std::string& text) { return ParseInt("--threads", text, 1, 1024); }

namespace {

struct TOptionSpec {
  const char* Name;
  bool TakesValue;
  unsigned Commands;
  unsigned Modes;  // for create
  std::function<void(TCliCommand&, const std::string&)> Apply;
};

const std::vector<TOptionSpec>& OptionSpecs() {
  using C = TCliCommand;
  static const std::vector<TOptionSpec> known = {
      {"--mode", true, kCreate, kAllModes,
       [](C& c, const std::string& v) {
         c.Create.Mode = Choose<TCreateMode>("--mode", v,
                                             {{"beginner", TCreateMode::Beginner},
                                              {"advanced", TCreateMode::Advanced},
                                              {"tile", TCreateMode::Tile}});
       }},
      {"--projects", true, kCreate, kAllModes,
       [](C& c, const std::string& v) { c.Create.ProjectsDir = v; }},
      {"--library", true, kCreate, kAllModes,
       [](C& c, const std::string& v) { c.Create.Libraries.push_back(v); }},
      {"--photos", true, kCreate, kAllModes,
       [](C& c, const std::string& v) {
         c.Create.Photos.push_back({TPhotoSource::TKind::Path, v});
       }},
      {"--photo-list", true, kCreate, kAllModes,
       [](C& c, const std::string& v) {
         c.Create.Photos.push_back({TPhotoSource::TKind::List, v});
       }},
      {"--recursive", false, kCreate | kLibrary, kAllModes,
       [](C& c, const std::string&) {
         c.Create.Recursive = true;
         c.Library.Recursive = true;
       }},
      // library: "--tile" makes a tile library (create's --tile takes a size).
      {"--tile", false, kLibrary, kAllModes,
       [](C& c, const std::string&) { c.Library.Tile = true; }},
      {"--replace", false, kLibrary, kAllModes,
       [](C& c, const std::string&) { c.Library.Replace = true; }},
      {"--paper", true, kCreate, kBeginner | kAdvanced,
       [](C& c, const std::string& v) { c.Create.Paper = v; }},
      {"--custom", true, kCreate, kAllModes,
       [](C& c, const std::string& v) { c.Create.Custom = ParseTextPair("--custom", v); }},
      {"--unit", true, kCreate, kAllModes,
       [](C& c, const std::string& v) {
         c.Create.Unit = Choose<TLengthUnit>("--unit", v,
                                             {{"inch", TLengthUnit::Inch}, {"cm", TLengthUnit::Cm}});
       }},
      {"--ppi", true, kCreate, kBeginner | kAdvanced,
       [](C& c, const std::string& v) {
         // Any text that is not one of the offered resolutions gets the list.
         const bool digits = !v.empty() && v.size() <= 6 &&
                             v.find_first_not_of("0123456789") == std::string::npos;
         const int ppi = digits ? std::stoi(v) : -1;
         if (FindPpi(ppi) < 0) Fail("--ppi: expected 72, 96, 100, 120, 150, 180 or 200, got '" + v + "'");
         c.Create.Ppi = ppi;
       }},
      {"--portrait", false, kCreate, kAllModes,
       [](C& c, const std::string&) { c.Create.Portrait = true; }},
      {"--fit", true, kCreate, kAllModes,
       [](C& c, const std::string& v) {
         c.Create.Fit = Choose<TFitMode>("--fit", v,
                                         {{"best", TFitMode::BestFit},
                                          {"crop", TFitMode::CropToFill},
                                          {"stretch", TFitMode::StretchToFill}});
       }},
      {"--cell", true, kCreate, kBeginner | kAdvanced,
       [](C& c, const std::string& v) { c.Create.Cell = ParseIntPair("--cell", v, 1, 10000); }},
      {"--tile", true, kCreate, kTile,
       [](C& c, const std::string& v) { c.Create.Tile = ParseTextPair("--tile", v); }},
      {"--tile-unit", true, kCreate, kTile,
       [](C& c, const std::string& v) {
         c.Create.TileUnit = Choose<TTileUnit>("--tile-unit", v,
                                               {{"inch", TTileUnit::Inch}, {"mm", TTileUnit::Mm}});
       }},
      {"--pages", true, kCreate, kAdvanced,
       [](C& c, const std::string& v) { c.Create.Pages = ParseIntPair("--pages", v, 1, 65535); }},
      {"--mask", true, kCreate, kAllModes,
       [](C& c, const std::string& v) { c.Create.Mask = ParseInt("--mask", v, 1, 100000); }},
      {"--pattern", true, kCreate, kAllModes,
       [](C& c, const std::string& v) { c.Create.Pattern = ParseInt("--pattern", v, 1, 100000); }},
      {"--mono-main", false, kCreate, kAllModes,
       [](C& c, const std::string&) { c.Create.MonoMain = true; }},
      {"--mono-cells", false, kCreate, kBeginner | kAdvanced,
       [](C& c, const std::string&) { c.Create.MonoCells = true; }},
      {"--no-crop-cells", false, kCreate, kBeginner | kAdvanced,
       [](C& c, const std::string&) { c.Create.CropCells = false; }},
      {"--use-all", false, kCreate, kBeginner,
       [](C& c, const std::string&) { c.Create.UseAll = true; }},
      {"--border", true, kCreate, kBeginner | kAdvanced,
       [](C& c, const std::string& v) { c.Create.Border = ParseInt("--border", v, 0, 20); }},
      {"--border-color", true, kCreate, kBeginner | kAdvanced,
       [](C& c, const std::string& v) { c.Create.BorderColor = ParseColor("--border-color", v); }},
      {"--random", true, kCreate, kAllModes,
       [](C& c, const std::string& v) { c.Create.Random = ParseInt("--random", v, 1, 100); }},
      {"--enhance", true, kCreate, kBeginner,
       [](C& c, const std::string& v) {
         c.Create.Enhance = FindPreset(v);
         if (c.Create.Enhance < 0) Fail("--enhance: expected none, 10, 25 or 50, got '" + v + "'");
       }},
      {"--alpha", true, kCreate, kBeginner,
       [](C& c, const std::string& v) {
         c.Create.Alpha = FindPreset(v);
         if (c.Create.Alpha < 0) Fail("--alpha: expected none, 10, 25 or 50, got '" + v + "'");
       }},
      {"--hflip", false, kCreate, kAdvanced,
       [](C& c, const std::string&) { c.Create.HFlip = true; }},
      {"--vflip", false, kCreate, kAdvanced,
       [](C& c, const std::string&) { c.Create.VFlip = true; }},
      {"--limit-repeat", false, kCreate, kAdvanced | kTile,
       [](C& c, const std::string&) { c.Create.LimitRepeat = true; }},
      {"--repeat-radius", true, kCreate, kAdvanced | kTile,
       [](C& c, const std::string& v) {
         c.Create.RepeatRadius = ParseInt("--repeat-radius", v, 0, 100);
       }},
      {"--max-repeat", true, kCreate, kAdvanced | kTile,
       [](C& c, const std::string& v) { c.Create.MaxRepeat = ParseInt("--max-repeat", v, 1, 1000000); }},
      {"--min-repeat", true, kCreate, kAdvanced | kTile,
       [](C& c, const std::string& v) { c.Create.MinRepeat = ParseInt("--min-repeat", v, 0, 1000); }},
      {"--max-shape-diff", true, kCreate, kAdvanced | kTile,
       [](C& c, const std::string& v) {
         c.Create.MaxShapeDiff = ParseInt("--max-shape-diff", v, 0, 255);
       }},
      {"--max-color-diff", true, kCreate, kAdvanced | kTile,
       [](C& c, const std::string& v) {
         c.Create.MaxColorDiff = ParseInt("--max-color-diff", v, 0, 255);
       }},
      {"--max-channel-diff", true, kCreate, kAdvanced | kTile,
       [](C& c, const std::string& v) {
         c.Create.MaxChannelDiff = ParseInt("--max-channel-diff", v, 0, 255);
       }},
      {"--enhance-curve", true, kCreate, kAdvanced,
       [](C& c, const std::string& v) { c.Create.EnhanceCurveFile = v; }},
      {"--alpha-curve", true, kCreate, kAdvanced,
       [](C& c, const std::string& v) { c.Create.AlphaCurveFile = v; }},
      {"--enhance-points", true, kCreate, kAdvanced,
       [](C& c, const std::string& v) { c.Create.EnhancePoints = ParsePoints("--enhance-points", v); }},
      {"--alpha-points", true, kCreate, kAdvanced,
       [](C& c, const std::string& v) { c.Create.AlphaPoints = ParsePoints("--alpha-points", v); }},
      {"--render", false, kCreate, kAllModes,
       [](C& c, const std::string&) { c.Create.Render = true; }},
      {"--safe-mode", false, kCreate | kRender | kDemo, kBeginner | kAdvanced,
       [](C& c, const std::string&) {
         c.Create.SafeMode = true;
         c.SafeMode = true;
       }},
      {"--no-cache", false, kCreate | kRender | kDemo, kAllModes,
       [](C& c, const std::string&) {
         c.Create.NoCache = true;
         c.NoCache = true;
       }},
      // Progress on standard error: shown on a terminal unless --quiet, and
      // elsewhere only with --progress.
      {"--progress", false, kCreate | kRender | kDemo | kLibrary, kAllModes,
       [](C& c, const std::string&) {
         if (c.Progress == TProgressShow::Never) Fail("--progress and --quiet: choose one");
         c.Progress = TProgressShow::Always;
       }},
      {"--quiet", false, kCreate | kRender | kDemo | kLibrary, kAllModes,
       [](C& c, const std::string&) {
         if (c.Progress == TProgressShow::Always) Fail("--progress and --quiet: choose one");
         c.Progress = TProgressShow::Never;
       }},
      {"--seed", true, kCreate | kRender | kDemo, kAllModes,
       [](C& c, const std::string& v) {
         c.Create.Seed = ParseSeed("--seed", v);
         c.Seed = c.Create.Seed;
       }},
      {"--threads", true, kCreate | kRender | kDemo | kLibrary | kLibraries, kAllModes,
       [](C& c, const std::string& v) { c.Threads = ParseThreadCount(v); }},
  };
  return known;
}

// The option `name` of the command `commandBit`; one name may mean
// different things to different commands.
const TOptionSpec* FindOption(const std::string& name, unsigned commandBit) {
  for (const TOptionSpec& def : OptionSpecs())
    if (name == def.Name && (def.Commands & commandBit)) return &def;
  return nullptr;
}

// Checks of "create" that need every option first: the mode decides which
// options apply, and the units decide the ranges of the sizes.
void CheckCreate(const TCliCommand& command, const std::set<std::string>& given) {
  const TCreateOptions& o = command.Create;
  for (const std::string& name : given) {
    const TOptionSpec* def = FindOption(name, kCreate);
    if (def && !(def->Modes & ModeBit(o.Mode)))
      Fail(name + " is not a setting of " + ModeName(o.Mode) + " mode");
  }

  const TSizeWindow window = o.Mode == TCreateMode::Beginner   ? TSizeWindow::Beginner
                             : o.Mode == TCreateMode::Advanced ? TSizeWindow::Intermediate
                                                               : TSizeWindow::Tile;
  if (!o.Paper.empty()) {
    const int index = FindPaper(window, o.Paper);
    if (index < 0)
      Fail("--paper: unknown paper '" + o.Paper +
           "' (Letter, Legal, Tabloid, 20x16, 24x16, 24x18, 30x24, 36x24, 40x32, A1..A4, B1..B4, "
           "Custom)");
    if (o.Custom && !PaperList(window)[std::size_t(index)].Custom)
      Fail("--custom needs --paper Custom, not --paper " + o.Paper);
  }
  if (o.Custom) {
    // Sides above the limit are cut back by the calculator, as in the window.
    for (const std::string* side : {&o.Custom->Width, &o.Custom->Height}) {
      const double v = *ParseDecimal(*side);
      if (!(v > 0)) Fail("--custom: each side must be above 0, got '" + *side + "'");
    }
  }
  if (o.Tile) {
    const bool inch = o.TileUnit == TTileUnit::Inch;
    const double least = inch ? 0.4 : 10;
    for (const std::string* side : {&o.Tile->Width, &o.Tile->Height}) {
      const double v = *ParseDecimal(*side);
      if (!(v >= least) || v > 1e6)
        Fail(std::string("--tile: each side must be at least ") + (inch ? "0.4 inch" : "10 mm") +
             ", got '" + *side + "'");
    }
  }
  if (o.MainImage.empty()) Fail("create needs a MAIN_IMAGE");
  if (!o.Render && (o.Seed || o.SafeMode || o.NoCache))
    Fail(std::string(o.Seed ? "--seed" : o.SafeMode ? "--safe-mode" : "--no-cache") +
         " applies to the render: add --render");
}

}  // namespace

int FindPreset(const std::string& name) {
  std::string n = Lower(name);
  if (!n.empty() && n.back() == '%') n.pop_back();
  if (n == "none" || n == "0") return 0;
  if (n == "10") return 1;
  if (n == "25") return 2;
  if (n == "50") return 3;
  return -1;
}

bool SplitPair(const std::string& text, std::string& first, std::string& second) {
  const std::size_t at = text.find_first_of("xX,");
  if (at == std::string::npos || text.find_first_of("xX,", at + 1) != std::string::npos)
    return false;
  first = text.substr(0, at);
  second = text.substr(at + 1);
  return !first.empty() && !second.empty();
}

TCliCommand ParseCommandLine(const std::vector<std::string>& args) {
  TCliCommand command;
  if (args.empty()) Fail("no command given (try --help)");
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return command;  // Kind Help
  if (args[0] == "--version") {
    if (args.size() > 1) Fail("unexpected argument '" + args[1] + "' after --version");
    command.Kind = TCliCommand::TKind::Version;
    return command;
  }

  const std::string& verb = args[0];
  unsigned commandBit = 0;
  if (verb == "help") return command;
  if (verb == "create") {
    command.Kind = TCliCommand::TKind::Create;
    commandBit = kCreate;
  } else if (verb == "render") {
    command.Kind = TCliCommand::TKind::Render;
    commandBit = kRender;
  } else if (verb == "demo") {
    command.Kind = TCliCommand::TKind::Demo;
    commandBit = kDemo;
  } else if (verb == "library") {
    command.Kind = TCliCommand::TKind::Library;
    commandBit = kLibrary;
  } else if (verb == "libraries") {
    command.Kind = TCliCommand::TKind::Libraries;
    commandBit = kLibraries;
  } else if (!verb.empty() && verb[0] == '-') {
    Fail("unknown option '" + verb + "' (try --help)");
  } else {
    Fail("unknown command '" + verb + "' (try --help)");
  }

  std::vector<std::string> positional;
  std::set<std::string> given;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg, value;
    const std::size_t eq = arg.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const TOptionSpec* def = FindOption(name, commandBit);
    if (!def)
      Fail("unknown option '" + name + "' for " + verb + " (try --help)");
    if (def->TakesValue && !inlineValue) {
      if (i + 1 >= args.size()) Fail(name + " needs a value");
      value = args[++i];
    } else if (!def->TakesValue && inlineValue) {
      Fail(name + " takes no value");
    }
    def->Apply(command, value);
    given.insert(name);
  }

  const std::size_t expected = command.Kind == TCliCommand::TKind::Library     ? positional.size()
                               : command.Kind == TCliCommand::TKind::Libraries ? 0
                                                                               : 1;
  if (positional.size() > expected)
    Fail("unexpected argument '" + positional[expected] + "' for " + verb);
  switch (command.Kind) {
    case TCliCommand::TKind::Create:
      if (!positional.empty()) command.Create.MainImage = positional[0];
      CheckCreate(command, given);
      break;
    case TCliCommand::TKind::Render:
      if (positional.empty()) Fail("render needs a PROJECT (a project folder or its project.ZB8)");
      command.Target = positional[0];
      break;
    case TCliCommand::TKind::Demo:
      if (positional.empty()) Fail("demo needs an OUTDIR");
      command.Target = positional[0];
      break;
    case TCliCommand::TKind::Library:
      if (positional.size() < 2) Fail("library needs a NAME and at least one FOLDER");
      command.Library.Name = positional[0];
      if (const std::string problem = LibraryNameProblem(positional[0]); !problem.empty())
        Fail(problem);
      command.Library.Folders.assign(positional.begin() + 1, positional.end());
      break;
    case TCliCommand::TKind::Help:
    case TCliCommand::TKind::Version:
    case TCliCommand::TKind::Libraries:
      break;
  }
  return command;
}

std::string UsageText() {
  return R"(Usage:
  zorbel-cli create [options] MAIN_IMAGE   make a new mosaic project; prints its project.ZB8
  zorbel-cli render PROJECT [--seed N] [--safe-mode] [--no-cache] [--progress | --quiet]
                                           render a project (its folder or project.ZB8)
  zorbel-cli demo OUTDIR [--seed N] [--no-cache] [--progress | --quiet]
                                           create and render the demo mosaic in OUTDIR
  zorbel-cli library NAME FOLDER... [--recursive] [--tile] [--replace]
                                           make the photo library NAME of your own
                                           (in $XDG_DATA_HOME/zorbel/PhotoLibs, else
                                           ~/.local/share/zorbel/PhotoLibs) from the pictures
                                           (BMP, JPEG, PNG, WebP, TIFF, HEIC, AVIF) of the
                                           folders; --recursive also takes their sub-folders,
                                           --tile makes a tile library, --replace replaces
                                           your library NAME
)" + ExportUsageText() + R"(  zorbel-cli libraries                     list the photo libraries (the program's, then
                                           yours) with their photo counts and folders
  zorbel-cli --help | --version

create: mode and files
  --mode beginner|advanced|tile  whose defaults and settings apply (default beginner;
                           advanced is the Intermediate window, tile the tile mosaic plan)
  --projects DIR           folder the project folder is made in (default: the
                           DeroreDerivuz folder in your documents folder)
  --library NAME           tick a photo library (a folder of the program's PhotoLibs or of
                           yours; repeatable; tile mode lists tile libraries only)
  --photos PATH            add a photo file, or the photos of a folder (.JPG, .BMP, .PNG,
                           .WEBP, .TIF, .TIFF, .HEIC, .HEIF, .AVIF; repeatable)
  --recursive              also scan the sub-folders of --photos folders
  --photo-list FILE        add the photos of a photo list file, one path per line (repeatable)
create: mosaic size
  --paper NAME             Letter, Legal, Tabloid, 20x16, 24x16, 24x18, 30x24, 36x24, 40x32,
                           A1..A4, B1..B4 or Custom (default A2; not in tile mode)
  --custom WxH             custom size (tile mode: the wall size, default 20x20 inch);
                           a side above 40 inch or 100 cm is cut back to that limit
  --unit inch|cm           unit of --custom (default inch)
  --ppi N                  72, 96, 100, 120, 150, 180 or 200 (default 96; tile mode: always 96)
  --portrait               portrait paper layout (default landscape)
  --fit best|crop|stretch  how the main image fills the page (default best)
  --pages WxH              advanced: multipage output, pages of W x H pixels
create: cells
  --cell WxH               cell size in pixels (default 48x36; not in tile mode)
  --tile WxH               tile mode: tile size (default 1x1 inch; at least 0.4 inch or 10 mm)
  --tile-unit inch|mm      unit of --tile (default inch)
  --mask N, --pattern N    cell shape and its pattern, numbered from 1 (default 1, 1)
create: options
  --mono-main              monochrome main image
  --mono-cells             monochrome cell images (beginner, advanced)
  --no-crop-cells          do not crop cell images (beginner, advanced)
  --use-all                beginner: use all photos (repeat limit 999, each at least once)
  --border N               cell border in pixels, 0..20 (default 0; beginner, advanced)
  --border-color RRGGBB    cell border colour (default FFFFFF; beginner, advanced)
  --random N               randomize level, 1..100 (default 20)
  --enhance none|10|25|50  beginner: cell image colour enhance (default 25)
  --alpha none|10|25|50    beginner: main image alpha blend (default 25)
create: render options (advanced, tile)
  --hflip, --vflip         advanced: allow horizontal / vertical flips
  --repeat-radius N        minimum cell image repeat radius, 0..100 (default 1)
  --limit-repeat           limit the repeat times of each image file
  --max-repeat N           max file repeat, 1..1000000 (default 20)
  --min-repeat N           min file repeat, 0..1000 (default 1)
  --max-shape-diff N       max shape difference, 0..255 (advanced 30, tile 40)
  --max-color-diff N       max colour difference, RGB average, 0..255 (advanced 40, tile 50)
  --max-channel-diff N     max colour difference, highest channel, 0..255 (advanced 50, tile 60)
  --enhance-curve FILE     advanced: enhance curve file (.ehc; a bare name is looked up in
                           config/enhance; default config/enhance/default.ehc)
  --alpha-curve FILE       advanced: alpha curve file (.amc; default config/enhance/default.amc)
  --enhance-points LIST    advanced: the five enhance points as x1,y1,...,x5,y5 (0..255)
  --alpha-points LIST      advanced: the five alpha points as x1,y1,...,x5,y5 (0..255)
create: after creating
  --render                 render the new project at once
  --safe-mode              pause around every photo while the photos are indexed (with --render)
  --seed N                 seed of the random generator (with --render)
  --no-cache               sign every photo anew, without the signature cache in
                           $XDG_CACHE_HOME/zorbel (else ~/.cache/zorbel) (with --render)

Progress (create --render, render, demo, library): one line per stage on standard error,
redrawn in place on a terminal and not shown elsewhere; the log goes to standard output.
  --progress               show the progress also when standard error is not a terminal
                           (a plain line at every tenth of a stage)
  --quiet                  show no progress

Exit status: 0 done, 1 failed (missing file, no photos, a render error or a render that
could draw no photo), 2 bad command line. A render that skipped some photos ends 0 and says
how many in its last line.
)";
}

}  // namespace zb::cli
