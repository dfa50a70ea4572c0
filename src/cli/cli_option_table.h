// SPDX-License-Identifier: GPL-3.0-or-later
// The one table of zorbel-cli's commands and options: each option's name,
// the commands and modes it belongs to, its value (kind, range, choices),
// its help text and what it sets. The parser (cli_options.cpp), --help and
// the shell completions are all made from it, so a range
// or a default is written once.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zb::cli {

struct TCliCommand;

// Commands an option belongs to.
constexpr unsigned kCreate = 1, kRender = 2, kDemo = 4, kLibrary = 8, kLibraries = 16,
                   kExport = 32, kInfo = 64;
constexpr unsigned kAllCommands = kCreate | kRender | kDemo | kLibrary | kLibraries | kExport | kInfo;

// Modes an option of "create" belongs to.
constexpr unsigned kBeginner = 1, kAdvanced = 2, kTile = 4;
constexpr unsigned kAllModes = kBeginner | kAdvanced | kTile;

// What an option's value is: how it is parsed and how a shell completes it.
enum class TValueKind {
  Switch,   // no value
  Number,   // a whole number from Lo to Hi
  Pair,     // WIDTHxHEIGHT, each side from Lo to Hi (or decimals when Lo == Hi == 0)
  Choice,   // one of Choices (any case)
  Text,     // free text (a colour, a list of points)
  Library,  // the name of a photo library
  File,     // an existing file
  Folder,   // a folder
  Path,     // a file or a folder
};

struct TOptionRow;
using TApply = std::function<void(TCliCommand&, const TOptionRow&, const std::string&)>;

struct TOptionRow {
  const char* Name;
  TValueKind Kind = TValueKind::Switch;
  // The value's name in --help ("N", "WxH"); for a choice without one, the
  // choices joined by "|".
  const char* Value = "";
  unsigned Commands = 0;
  unsigned Modes = kAllModes;  // create: the modes it is a setting of
  // The --help section the option is listed in; sections come in the order
  // of their first option.
  const char* Section = "";
  // The help text; "{range}" becomes "Lo..Hi". Lines after the first are
  // continued under it.
  const char* Help = "";
  long long Lo = 0, Hi = 0;
  std::vector<std::string> Choices = {};
  TApply Apply = {};
};

struct TCommandRow {
  const char* Name;
  const char* Arguments;  // after the command and its options: "PROJECT", "NAME FOLDER..."
  unsigned Bit;
  const char* Help;  // what it does, for --help and the completions
  TValueKind Positional;  // how a shell completes the arguments
};

const std::vector<TOptionRow>& OptionTable();
const std::vector<TCommandRow>& CommandTable();

// The option `name` of the commands `commandBit`; one name may mean
// different things to different commands.
const TOptionRow* FindOption(const std::string& name, unsigned commandBit);

// The row's value read as its kind demands (Number, Pair): a TCliError
// with kExitUsage names the option and its range when it does not fit.
int IntValue(const TOptionRow& row, const std::string& text);

// The help line of an option as --help and the manual page show it:
// "--border N", then its help with the range filled in.
std::string OptionSynopsis(const TOptionRow& row);
std::string OptionHelp(const TOptionRow& row);

// The text of --help, made from the tables.
std::string UsageText();
// The synopses of the commands `commandBit` names.
std::string CommandUsage(unsigned commandBit);
// The help of one command: its synopsis and its options.
std::string CommandHelp(unsigned commandBit);

// The completion scripts of bash and zsh, made from the tables.
std::string BashCompletion();
std::string ZshCompletion();

}  // namespace zb::cli
