// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_options.h"
#include "cli/cli_export.h"

#include <cctype>
#include <filesystem>
#include <set>

#include "library/library_builder.h"

namespace fs = std::filesystem;

namespace zb::cli {

namespace {

// Turns the words after the program name into one TCliCommand, or throws a TCliError with the
// usage status. ParseCommandLine picks the command by its first word, then walks the rest: each
// option's table row writes its value into the command, while plain arguments and the names of the
// given options are collected. Checks that depend on several options wait until that walk is over,
// when CheckCreate and CheckExport read the filled fields together with the set of names. The mode
// helpers translate TCreateMode into the table's bits and into the word used in messages.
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

// Marked noreturn because callers use the checked value straight after the call, as CheckExport
// does with positional[0].
[[noreturn]] void Fail(const std::string& message) { throw TCliError(message, kExitUsage); }

// The command a row of the command table names.
TCliCommand::TKind KindOf(unsigned commandBit) {
  using K = TCliCommand::TKind;
  // A bit without a case ends as Help, so a new command needs a case here as well as its row in
  // the table.
  switch (commandBit) {
    case kCreate: return K::Create;
    case kRender: return K::Render;
    case kDemo: return K::Demo;
    case kLibrary: return K::Library;
    case kLibraries: return K::Libraries;
    case kExport: return K::Export;
    case kInfo: return K::Info;
  }
  return K::Help;
}

std::string Lower(std::string s) {
  // The cast is needed because std::tolower takes the value of an unsigned char, and a plain char
  // can be negative for bytes above 127.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Checks of "create" that need every option first: the mode decides which
// options apply, and the units decide the ranges of the sizes.
void CheckCreate(const TCliCommand& command, const std::set<std::string>& given) {
  const TCreateOptions& o = command.Create;
  // Works on the names as typed, since a field equal to its default does not show whether its
  // option was given. For example, an option with Modes 3 is refused in Tile mode, as 3 & 4 is 0.
  for (const std::string& name : given) {
    const TOptionRow* def = FindOption(name, kCreate);
    if (def && !(def->Modes & ModeBit(o.Mode)))
      Fail(name + " is not a setting of " + ModeName(o.Mode) + " mode");
  }

  const TSizeWindow window = o.Mode == TCreateMode::Beginner   ? TSizeWindow::Beginner
                             : o.Mode == TCreateMode::Advanced ? TSizeWindow::Intermediate
                                                               : TSizeWindow::Tile;
  // An empty name means the window's default paper. Custom sides contradict a paper of fixed size,
  // hence the second test; without --paper they pass, and SetSizeControls picks the custom entry.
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
      // The dereference needs a text that ParseDecimal accepts; the test after it is about the
      // value alone.
      const double v = *ParseDecimal(*side);
      if (!(v > 0)) Fail("--custom: each side must be above 0, got '" + *side + "'");
    }
  }
  if (o.Tile) {
    const bool inch = o.TileUnit == TTileUnit::Inch;
    // The limit follows the unit; both are nearly the same length, as 0.4 inch is 10.16 mm.
    const double least = inch ? 0.4 : 10;
    for (const std::string* side : {&o.Tile->Width, &o.Tile->Height}) {
      const double v = *ParseDecimal(*side);
      if (!(v >= least) || v > 1e6)
        Fail(std::string("--tile: each side must be at least ") + (inch ? "0.4 inch" : "10 mm") +
             ", got '" + *side + "'");
    }
  }
  if (o.MainImage.empty()) Fail("create needs a MAIN_IMAGE");
  // These options act on the render that follows creation, so without it they are refused rather
  // than ignored. Seed is an optional, so a seed of 0 counts as given too.
  if (!o.Render && (o.Seed || o.SafeMode || o.NoCache))
    Fail(std::string(o.Seed ? "--seed" : o.SafeMode ? "--safe-mode" : "--no-cache") +
         " applies to the render: add --render");
}

// Checks of "export": the output names the format, and each option must
// fit the format.
void CheckExport(TCliCommand& command, const std::vector<std::string>& positional,
                 const std::set<std::string>& given) {
  TExportCommand& c = command.Export;
  c.Show = command.Progress;
  const bool qualityGiven = given.count("--quality") > 0;
  const bool compressionGiven = given.count("--tiff-compression") > 0;
  if (positional.empty()) Fail("export needs a PROJECT (a project folder or its project.ZB8)");
  c.Project = positional[0];
  // With --web the output is the folder held in c.Output, so the project is the one plain argument
  // and the picture checks below are skipped.
  if (c.Web) {
    if (positional.size() > 1) Fail("unexpected argument '" + positional[1] + "' for export --web");
    if (c.Output.empty()) Fail("--web needs a folder");
    if (compressionGiven) Fail("--tiff-compression is for TIFF pictures, not the web mosaic");
    if (c.Trim) Fail("--trim is for pictures, not the web mosaic");
    return;
  }
  if (positional.size() < 2)
    Fail("export needs an output picture (.png, .jpg or .tif), a list (.csv, .json) or --web DIR");
  c.Output = positional[1];
  const std::string extension = fs::path(c.Output).extension().string();
  if (extension == ".csv" || extension == ".CSV" || extension == ".json" || extension == ".JSON") {
    // The length with its dot tells the two apart: ".csv" has 4 characters, ".json" has 5.
    c.Placements = extension.size() == 4 ? TExportCommand::TList::Csv : TExportCommand::TList::Json;
    for (const char* option : {"--quality", "--tiff-compression", "--trim"})
      if (given.count(option)) Fail(std::string(option) + " is for pictures, not the list of placed cells");
    return;
  }
  const auto format = PictureFormatFromName(c.Output);
  // The empty optional must be tested first, because *format is read right after it.
  if (!format || *format == TPictureFormat::Bmp)
    Fail("export writes .png, .jpg (.jpeg) or .tif (.tiff) pictures, not '" + c.Output +
         "' (the page files are the BMP pictures)");
  c.Format = *format;
  if (compressionGiven && c.Format != TPictureFormat::Tiff) Fail("--tiff-compression is for TIFF pictures");
  if (qualityGiven && c.Format == TPictureFormat::Png) Fail("--quality is for JPEG, TIFF and the web mosaic");
}

}  // namespace

// Returns an index, not a percentage: "25%" loses its sign and gives 2, while "30" gives -1.
int FindPreset(const std::string& name) {
  std::string n = Lower(name);
  if (!n.empty() && n.back() == '%') n.pop_back();
  if (n == "none" || n == "0") return 0;
  if (n == "10") return 1;
  if (n == "25") return 2;
  if (n == "50") return 3;
  return -1;
}

// Takes exactly one separator: "1024x768" splits at position 4, while "1024" and "1x2x3" return
// false and leave the outputs alone. An empty side, as in "x768", also returns false, but after
// both outputs were written.
bool SplitPair(const std::string& text, std::string& first, std::string& second) {
  const std::size_t at = text.find_first_of("xX,");
  if (at == std::string::npos || text.find_first_of("xX,", at + 1) != std::string::npos)
    return false;
  first = text.substr(0, at);
  second = text.substr(at + 1);
  return !first.empty() && !second.empty();
}

// Looks for help first, then settles the command, then reads options and arguments, and runs the
// command's own checks last. The first problem throws, so a caller never gets a half-checked
// command.
TCliCommand ParseCommandLine(const std::vector<std::string>& args) {
  TCliCommand command;
  if (args.empty()) Fail("no command given (try --help)");
  // Looks through the whole line before anything is parsed, so help is given even beside a wrong
  // option. HelpCommand stays 0 when the first word names no command.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      for (const TCommandRow& row : CommandTable())
        if (args[0] == row.Name) command.HelpCommand = row.Bit;
      return command;  // Kind Help
    }
  if (args[0] == "--version") {
    if (args.size() > 1) Fail("unexpected argument '" + args[1] + "' after --version");
    command.Kind = TCliCommand::TKind::Version;
    return command;
  }

  const std::string& verb = args[0];
  unsigned commandBit = 0;
  // Kind is Help by default, and words after "help" are not looked at.
  if (verb == "help") return command;
  for (const TCommandRow& row : CommandTable())
    if (verb == row.Name) commandBit = row.Bit;
  if (commandBit) {
    command.Kind = KindOf(commandBit);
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
    // A lone "-" and an empty argument are too short to be options, so they count as plain
    // arguments, as does everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg, value;
    // Splits at the first "=", so a value may contain more of them: "--projects=a=b" gives "a=b".
    const std::size_t eq = arg.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const TOptionRow* def = FindOption(name, commandBit);
    if (!def)
      Fail("unknown option '" + name + "' for " + verb + " (try --help)");
    const bool takesValue = def->Kind != TValueKind::Switch;
    if (takesValue && !inlineValue) {
      if (i + 1 >= args.size()) Fail(name + " needs a value");
      // Takes the next word whatever it looks like, so a value may begin with "-". The increment
      // keeps the loop from reading it again.
      value = args[++i];
    } else if (!takesValue && inlineValue) {
      Fail(name + " takes no value");
    }
    // A repeated option is applied again, in the order typed. Its name is stored without the
    // "=value" part, which is the form the later checks look up.
    def->Apply(command, *def, value);
    given.insert(name);
  }

  // For a library the limit equals the count, so any number passes here and the case below asks
  // for two at least. Export may have two, which CheckExport cuts to one for --web.
  const std::size_t expected = command.Kind == TCliCommand::TKind::Library     ? positional.size()
                               : command.Kind == TCliCommand::TKind::Libraries ? 0
                               : command.Kind == TCliCommand::TKind::Export    ? 2
                                                                               : 1;
  if (positional.size() > expected)
    Fail("unexpected argument '" + positional[expected] + "' for " + verb);
  switch (command.Kind) {
    case TCliCommand::TKind::Create:
      // A missing picture is left to CheckCreate, which reports it after the wrong settings.
      if (!positional.empty()) command.Create.MainImage = positional[0];
      CheckCreate(command, given);
      break;
    case TCliCommand::TKind::Render:
      if (positional.empty()) Fail("render needs a PROJECT (a project folder or its project.ZB8)");
      command.Target = positional[0];
      break;
    case TCliCommand::TKind::Info:
      if (positional.empty()) Fail("info needs a PROJECT (a project folder or its project.ZB8)");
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
    case TCliCommand::TKind::Export:
      CheckExport(command, positional, given);
      break;
    case TCliCommand::TKind::Help:
    case TCliCommand::TKind::Version:
    case TCliCommand::TKind::Libraries:
      break;
  }
  return command;
}

}  // namespace zb::cli
