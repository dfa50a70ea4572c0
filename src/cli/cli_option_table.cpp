// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_option_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "cli/cli_options.h"


// GCC 12 warns, falsely, of overlapping copies inside std::string's
// operators where it inlines them into this file (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace zb::cli {

namespace {

// Holds the table of options and the table of commands, and makes from them all that depends on
// them: look-up, help texts and the completion scripts of bash and zsh. A row's Apply takes the
// text given for the option, checks it with the small parsers above the table and stores it in
// TCliCommand; bad text raises TCliError with the usage status. The writers of help and completion
// walk the same rows, filtered by command bit, so a new row shows up in each of them. Both tables
// are built before main runs and do not change afterwards.
[[noreturn]] void Fail(const std::string& message) { throw TCliError(message, kExitUsage); }

// The cast matters for bytes above 127, as in UTF-8 text: a plain char may be negative there, and
// std::tolower does not accept such a value.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads the whole text as a decimal number within lo..hi, both included. One leading plus is
// skipped by hand because from_chars does not take it, so "+5" reads as 5.
long long ParseWhole(const std::string& option, const std::string& text, long long lo, long long hi) {
  long long value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  // A single message covers every way to fail: empty text, no digits, characters left over
  // ("12px"), a number too large for long long, and one outside the range. For --pages, 65536 is
  // refused this way, as the row ends at 65535.
  if (text.empty() || ec != std::errc() || end != last || value < lo || value > hi)
    Fail(option + ": expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
         ", got '" + text + "'");
  return value;
}

// Both sides must lie in the row's one range: "48x36" for --cell gives {48, 36}, while "0x36" is
// refused because that row starts at 1. The range has to fit an int, since the values are
// narrowed.
TIntPair IntPair(const TOptionRow& row, const std::string& text) {
  std::string w, h;
  if (!SplitPair(text, w, h)) Fail(std::string(row.Name) + ": expected WIDTHxHEIGHT, got '" + text + "'");
  return {int(ParseWhole(row.Name, w, row.Lo, row.Hi)), int(ParseWhole(row.Name, h, row.Lo, row.Hi))};
}

// Keeps both sides as they were typed and checks only that each is a decimal number. No limit is
// applied here, and the unit, which is an option of its own, plays no part yet.
TTextPair TextPair(const TOptionRow& row, const std::string& text) {
  TTextPair pair;
  if (!SplitPair(text, pair.Width, pair.Height))
    Fail(std::string(row.Name) + ": expected WIDTHxHEIGHT, got '" + text + "'");
  for (const std::string* side : {&pair.Width, &pair.Height})
    if (!ParseDecimal(*side)) Fail(std::string(row.Name) + ": '" + *side + "' is not a number");
  return pair;
}

// Takes RRGGBB with or without a leading "#". TColor holds red in its lowest byte, so the bytes
// change places: FF8000 has red 255, green 128 and blue 0 and becomes 0x0080FF.
TColor ParseColor(const std::string& option, const std::string& text) {
  std::string hex = text;
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  // The length is tested too, since from_chars would be content with "FFF". The end pointer
  // catches text that starts as hex but does not stay so, such as "12345G".
  if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size())
    Fail(option + ": expected a colour RRGGBB, got '" + text + "'");
  const unsigned r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF;
  return TColor(r | (g << 8) | (b << 16));
}

// Reads five points in the order x1, y1, x2, y2 and so on, each number from 0 to 255. The count is
// checked before any number is read.
TCurvePoints ParsePoints(const std::string& option, const std::string& text) {
  // Starting with one empty part makes n commas give n + 1 parts. Two commas in a row leave an
  // empty part, which still counts towards the ten and is then refused by ParseWhole.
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
    points[i].x = int(ParseWhole(option, parts[2 * i], 0, 255));
    points[i].y = int(ParseWhole(option, parts[2 * i + 1], 0, 255));
  }
  return points;
}

// The index of the row's choice `text` names (any case).
std::size_t ChoiceIndex(const TOptionRow& row, const std::string& text) {
  // The names are gathered during the search, so that a failed one can list them all, as in
  // "expected inch|cm". Several Apply functions turn the index into an enum value, so the order of
  // a row's Choices is part of its meaning.
  std::string names;
  for (std::size_t i = 0; i < row.Choices.size(); ++i) {
    if (Lower(text) == Lower(row.Choices[i])) return i;
    names += (i ? "|" : "") + row.Choices[i];
  }
  Fail(std::string(row.Name) + ": expected " + names + ", got '" + text + "'");
}

// Puts `last` before the final item and `comma` between the others: with ", " and " or " three
// items read "A, B or C", two read "A or B", and one stands alone. The completions pass a blank
// for both.
std::string Join(const std::vector<std::string>& items, const std::string& comma, const std::string& last) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i)
    text += (i == 0 ? "" : i + 1 == items.size() ? last : comma) + items[i];
  return text;
}

// One of the Beginner window's presets (FindPreset), or the list of them.
int Preset(const TOptionRow& row, const std::string& text) {
  // The value kept is what FindPreset returns, not the place in row.Choices; the choices serve
  // only the message here.
  const int preset = FindPreset(text);
  if (preset < 0)
    Fail(std::string(row.Name) + ": expected " + Join(row.Choices, ", ", " or ") + ", got '" + text + "'");
  return preset;
}

// Entries without a name are left out, so the list may be shorter than PaperList. It comes from
// the Beginner list, and so the --paper row does not check its text against it.
std::vector<std::string> PaperNames() {
  std::vector<std::string> names;
  for (const TPaperEntry& entry : PaperList(TSizeWindow::Beginner))
    if (std::string name = PaperName(entry); !name.empty()) names.push_back(name);
  return names;
}

// The numbers as text, for the help, the error message and the completion of --ppi. FindPpi makes
// the actual check.
std::vector<std::string> PpiNames() {
  std::vector<std::string> names;
  for (const TPpiEntry& entry : PpiList()) names.push_back(std::to_string(entry.Ppi));
  return names;
}


using C = TCliCommand;
using R = TOptionRow;
using K = TValueKind;

// Section names of --help.
constexpr const char* kFiles = "create: mode and files";
constexpr const char* kSize = "create: mosaic size";
constexpr const char* kCells = "create: cells";
constexpr const char* kLooks = "create: options";
constexpr const char* kMatch = "create: render options (advanced, tile)";
constexpr const char* kAfter = "create --render, render, demo";
constexpr const char* kLib = "library";
constexpr const char* kExp = "export";
constexpr const char* kOut = "info, libraries";
constexpr const char* kAll = "progress and threads";

// One row per option and meaning. Commands says which commands take it and Section where the help
// lists it; {range} and {choices} in Help are filled in from the row by OptionHelp. Rows that name
// no Kind take no value, and their Apply ignores the text. The order of the rows is the order in
// the help and the completions. The same name may stand twice if the commands differ, as --tile
// does.
const std::vector<TOptionRow> kTable = {
    // create: mode and files
    {.Name = "--mode", .Kind = K::Choice, .Commands = kCreate, .Section = kFiles,
     .Help = "whose defaults and settings apply (default beginner; advanced is the Intermediate "
             "window, tile the tile mosaic plan)",
     .Choices = {"beginner", "advanced", "tile"},
     .Apply = [](C& c, const R& r, const std::string& v) {
       // The index is cast straight to the enum, so Choices must stay in the order of
       // TCreateMode's values.
       c.Create.Mode = TCreateMode(ChoiceIndex(r, v));
     }},
    {.Name = "--projects", .Kind = K::Folder, .Value = "DIR", .Commands = kCreate, .Section = kFiles,
     .Help = "folder the project folder is made in (default: the DeroreDerivuz folder in your "
             "documents folder)",
     .Apply = [](C& c, const R&, const std::string& v) { c.Create.ProjectsDir = v; }},
    {.Name = "--library", .Kind = K::Library, .Value = "NAME", .Commands = kCreate, .Section = kFiles,
     .Help = "tick a photo library (a folder of the program's PhotoLibs or of yours; repeatable; "
             "tile mode lists tile libraries only)",
     .Apply = [](C& c, const R&, const std::string& v) { c.Create.Libraries.push_back(v); }},
    {.Name = "--photos", .Kind = K::Path, .Value = "PATH", .Commands = kCreate, .Section = kFiles,
     .Help = "add a photo file, or the photos of a folder (.JPG, .BMP, .PNG, .WEBP, .TIF, .TIFF, .HEIC, "
             ".HEIF, .AVIF; repeatable)",
     .Apply = [](C& c, const R&, const std::string& v) {
       // Paths and list files go into one vector, each marked with its kind, so the order in which
       // they were given on the command line is kept.
       c.Create.Photos.push_back({TPhotoSource::TKind::Path, v});
     }},
    {.Name = "--recursive", .Commands = kCreate | kLibrary, .Section = kFiles,
     .Help = "also scan the sub-folders of --photos folders (library: of the FOLDERs)",
     .Apply = [](C& c, const R&, const std::string&) {
       // The row serves two commands that keep their settings apart. Apply does not know which of
       // them is being parsed and sets both.
       c.Create.Recursive = true;
       c.Library.Recursive = true;
     }},
    {.Name = "--photo-list", .Kind = K::File, .Value = "FILE", .Commands = kCreate, .Section = kFiles,
     .Help = "add the photos of a photo list file, one path per line (repeatable)",
     .Apply = [](C& c, const R&, const std::string& v) {
       c.Create.Photos.push_back({TPhotoSource::TKind::List, v});
     }},

    // create: mosaic size
    {.Name = "--paper", .Kind = K::Choice, .Value = "NAME", .Commands = kCreate,
     .Modes = kBeginner | kAdvanced, .Section = kSize,
     .Help = "{choices} (default A2; not in tile mode)", .Choices = PaperNames(),
     // Checked with the mode, which decides the list (CheckCreate).
     .Apply = [](C& c, const R&, const std::string& v) { c.Create.Paper = v; }},
    {.Name = "--custom", .Kind = K::Pair, .Value = "WxH", .Commands = kCreate, .Section = kSize,
     .Help = "custom size (tile mode: the wall size, default 20x20 inch); a side above 40 inch or "
             "100 cm is cut back to that limit",
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.Custom = TextPair(r, v); }},
    {.Name = "--unit", .Kind = K::Choice, .Commands = kCreate, .Section = kSize,
     .Help = "unit of --custom (default inch)", .Choices = {"inch", "cm"},
     .Apply = [](C& c, const R& r, const std::string& v) {
       // Index 0 is "inch", the first choice; swapping the choices would swap the units.
       c.Create.Unit = ChoiceIndex(r, v) == 0 ? TLengthUnit::Inch : TLengthUnit::Cm;
     }},
    {.Name = "--ppi", .Kind = K::Choice, .Value = "N", .Commands = kCreate,
     .Modes = kBeginner | kAdvanced, .Section = kSize,
     .Help = "{choices} (default 96; tile mode: always 96)", .Choices = PpiNames(),
     .Apply = [](C& c, const R& r, const std::string& v) {
       // Any text that is not one of the offered resolutions gets the list.
       const bool digits = !v.empty() && v.size() <= 6 && v.find_first_not_of("0123456789") == std::string::npos;
       // At most six digits get this far, so std::stoi can neither throw nor overflow. Leading
       // zeros do no harm: "096" is 96. Other text becomes -1.
       const int ppi = digits ? std::stoi(v) : -1;
       if (FindPpi(ppi) < 0) Fail("--ppi: expected " + Join(r.Choices, ", ", " or ") + ", got '" + v + "'");
       c.Create.Ppi = ppi;
     }},
    {.Name = "--portrait", .Commands = kCreate, .Section = kSize,
     .Help = "portrait paper layout (default landscape)",
     .Apply = [](C& c, const R&, const std::string&) { c.Create.Portrait = true; }},
    {.Name = "--fit", .Kind = K::Choice, .Commands = kCreate, .Section = kSize,
     .Help = "how the main image fills the page (default best)", .Choices = {"best", "crop", "stretch"},
     .Apply = [](C& c, const R& r, const std::string& v) {
       // In the order of the row's Choices: "crop" has index 1 and picks CropToFill. A new choice
       // needs an entry here at the same place.
       static const TFitMode modes[] = {TFitMode::BestFit, TFitMode::CropToFill, TFitMode::StretchToFill};
       c.Create.Fit = modes[ChoiceIndex(r, v)];
     }},
    {.Name = "--pages", .Kind = K::Pair, .Value = "WxH", .Commands = kCreate, .Modes = kAdvanced,
     .Section = kSize, .Help = "advanced: multipage output, pages of W x H pixels ({range})", .Lo = 1,
     .Hi = 65535, .Apply = [](C& c, const R& r, const std::string& v) { c.Create.Pages = IntPair(r, v); }},

    // create: cells
    {.Name = "--cell", .Kind = K::Pair, .Value = "WxH", .Commands = kCreate,
     .Modes = kBeginner | kAdvanced, .Section = kCells,
     .Help = "cell size in pixels, {range} (default 48x36; not in tile mode)", .Lo = 1, .Hi = 10000,
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.Cell = IntPair(r, v); }},
    {.Name = "--tile", .Kind = K::Pair, .Value = "WxH", .Commands = kCreate, .Modes = kTile,
     .Section = kCells, .Help = "tile mode: tile size (default 1x1 inch; at least 0.4 inch or 10 mm)",
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.Tile = TextPair(r, v); }},
    {.Name = "--tile-unit", .Kind = K::Choice, .Commands = kCreate, .Modes = kTile, .Section = kCells,
     .Help = "unit of --tile (default inch)", .Choices = {"inch", "mm"},
     .Apply = [](C& c, const R& r, const std::string& v) {
       c.Create.TileUnit = ChoiceIndex(r, v) == 0 ? TTileUnit::Inch : TTileUnit::Mm;
     }},
    {.Name = "--mask", .Kind = K::Number, .Value = "N", .Commands = kCreate, .Section = kCells,
     .Help = "cell shape, numbered from 1: {range} (default 1)", .Lo = 1, .Hi = 100000,
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.Mask = IntValue(r, v); }},
    {.Name = "--pattern", .Kind = K::Number, .Value = "N", .Commands = kCreate, .Section = kCells,
     .Help = "pattern of the cell shape, numbered from 1: {range} (default 1)", .Lo = 1, .Hi = 100000,
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.Pattern = IntValue(r, v); }},

    // create: options
    {.Name = "--mono-main", .Commands = kCreate, .Section = kLooks, .Help = "monochrome main image",
     .Apply = [](C& c, const R&, const std::string&) { c.Create.MonoMain = true; }},
    {.Name = "--mono-cells", .Commands = kCreate, .Modes = kBeginner | kAdvanced, .Section = kLooks,
     .Help = "monochrome cell images (beginner, advanced)",
     .Apply = [](C& c, const R&, const std::string&) { c.Create.MonoCells = true; }},
    {.Name = "--no-crop-cells", .Commands = kCreate, .Modes = kBeginner | kAdvanced, .Section = kLooks,
     .Help = "do not crop cell images (beginner, advanced)",
     .Apply = [](C& c, const R&, const std::string&) { c.Create.CropCells = false; }},
    {.Name = "--use-all", .Commands = kCreate, .Modes = kBeginner, .Section = kLooks,
     .Help = "beginner: use all photos (repeat limit 999, each at least once)",
     .Apply = [](C& c, const R&, const std::string&) { c.Create.UseAll = true; }},
    {.Name = "--border", .Kind = K::Number, .Value = "N", .Commands = kCreate,
     .Modes = kBeginner | kAdvanced, .Section = kLooks,
     .Help = "cell border in pixels, {range} (default 0; beginner, advanced)", .Lo = 0, .Hi = 20,
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.Border = IntValue(r, v); }},
    {.Name = "--border-color", .Kind = K::Text, .Value = "RRGGBB", .Commands = kCreate,
     .Modes = kBeginner | kAdvanced, .Section = kLooks,
     .Help = "cell border colour (default FFFFFF; beginner, advanced)",
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.BorderColor = ParseColor(r.Name, v); }},
    {.Name = "--random", .Kind = K::Number, .Value = "N", .Commands = kCreate, .Section = kLooks,
     .Help = "randomize level, {range} (default 20)", .Lo = 1, .Hi = 100,
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.Random = IntValue(r, v); }},
    {.Name = "--enhance", .Kind = K::Choice, .Commands = kCreate, .Modes = kBeginner, .Section = kLooks,
     .Help = "beginner: cell image colour enhance (default 25)", .Choices = {"none", "10", "25", "50"},
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.Enhance = Preset(r, v); }},
    {.Name = "--alpha", .Kind = K::Choice, .Commands = kCreate, .Modes = kBeginner, .Section = kLooks,
     .Help = "beginner: main image alpha blend (default 25)", .Choices = {"none", "10", "25", "50"},
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.Alpha = Preset(r, v); }},

    // create: render options
    {.Name = "--hflip", .Commands = kCreate, .Modes = kAdvanced, .Section = kMatch,
     .Help = "advanced: allow horizontal flips",
     .Apply = [](C& c, const R&, const std::string&) { c.Create.HFlip = true; }},
    {.Name = "--vflip", .Commands = kCreate, .Modes = kAdvanced, .Section = kMatch,
     .Help = "advanced: allow vertical flips",
     .Apply = [](C& c, const R&, const std::string&) { c.Create.VFlip = true; }},
    {.Name = "--repeat-radius", .Kind = K::Number, .Value = "N", .Commands = kCreate,
     .Modes = kAdvanced | kTile, .Section = kMatch,
     .Help = "minimum cell image repeat radius, {range} (default 1)", .Lo = 0, .Hi = 100,
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.RepeatRadius = IntValue(r, v); }},
    {.Name = "--limit-repeat", .Commands = kCreate, .Modes = kAdvanced | kTile, .Section = kMatch,
     .Help = "limit the repeat times of each image file",
     .Apply = [](C& c, const R&, const std::string&) { c.Create.LimitRepeat = true; }},
    {.Name = "--max-repeat", .Kind = K::Number, .Value = "N", .Commands = kCreate,
     .Modes = kAdvanced | kTile, .Section = kMatch, .Help = "max file repeat, {range} (default 20)",
     .Lo = 1, .Hi = 1000000,
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.MaxRepeat = IntValue(r, v); }},
    {.Name = "--min-repeat", .Kind = K::Number, .Value = "N", .Commands = kCreate,
     .Modes = kAdvanced | kTile, .Section = kMatch, .Help = "min file repeat, {range} (default 1)",
     .Lo = 0, .Hi = 1000,
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.MinRepeat = IntValue(r, v); }},
    {.Name = "--max-shape-diff", .Kind = K::Number, .Value = "N", .Commands = kCreate,
     .Modes = kAdvanced | kTile, .Section = kMatch,
     .Help = "max shape difference, {range} (advanced 30, tile 40)", .Lo = 0, .Hi = 255,
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.MaxShapeDiff = IntValue(r, v); }},
    {.Name = "--max-color-diff", .Kind = K::Number, .Value = "N", .Commands = kCreate,
     .Modes = kAdvanced | kTile, .Section = kMatch,
     .Help = "max colour difference, RGB average, {range} (advanced 40, tile 50)", .Lo = 0, .Hi = 255,
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.MaxColorDiff = IntValue(r, v); }},
    {.Name = "--max-channel-diff", .Kind = K::Number, .Value = "N", .Commands = kCreate,
     .Modes = kAdvanced | kTile, .Section = kMatch,
     .Help = "max colour difference, highest channel, {range} (advanced 50, tile 60)", .Lo = 0, .Hi = 255,
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.MaxChannelDiff = IntValue(r, v); }},
    {.Name = "--enhance-curve", .Kind = K::File, .Value = "FILE", .Commands = kCreate, .Modes = kAdvanced,
     .Section = kMatch,
     .Help = "advanced: enhance curve file (.ehc; a bare name is looked up in config/enhance; "
             "default config/enhance/default.ehc)",
     .Apply = [](C& c, const R&, const std::string& v) { c.Create.EnhanceCurveFile = v; }},
    {.Name = "--alpha-curve", .Kind = K::File, .Value = "FILE", .Commands = kCreate, .Modes = kAdvanced,
     .Section = kMatch, .Help = "advanced: alpha curve file (.amc; default config/enhance/default.amc)",
     .Apply = [](C& c, const R&, const std::string& v) { c.Create.AlphaCurveFile = v; }},
    {.Name = "--enhance-points", .Kind = K::Text, .Value = "LIST", .Commands = kCreate,
     .Modes = kAdvanced, .Section = kMatch,
     .Help = "advanced: the five enhance points as x1,y1,...,x5,y5 (0..255)",
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.EnhancePoints = ParsePoints(r.Name, v); }},
    {.Name = "--alpha-points", .Kind = K::Text, .Value = "LIST", .Commands = kCreate, .Modes = kAdvanced,
     .Section = kMatch, .Help = "advanced: the five alpha points as x1,y1,...,x5,y5 (0..255)",
     .Apply = [](C& c, const R& r, const std::string& v) { c.Create.AlphaPoints = ParsePoints(r.Name, v); }},

    // the render
    {.Name = "--render", .Commands = kCreate, .Section = kAfter, .Help = "create: render the new project at once",
     .Apply = [](C& c, const R&, const std::string&) { c.Create.Render = true; }},
    {.Name = "--safe-mode", .Commands = kCreate | kRender | kDemo, .Modes = kBeginner | kAdvanced,
     .Section = kAfter, .Help = "pause around every photo while the photos are indexed",
     .Apply = [](C& c, const R&, const std::string&) {
       // For "create" the value belongs to the create settings, for "render" and "demo" to the
       // command itself. Both are set, so each reader finds it where it looks; --seed and
       // --no-cache do the same.
       c.Create.SafeMode = true;
       c.SafeMode = true;
     }},
    {.Name = "--seed", .Kind = K::Number, .Value = "N", .Commands = kCreate | kRender | kDemo,
     .Section = kAfter, .Help = "seed of the random generator, {range}", .Lo = 0, .Hi = 0xFFFFFFFFll,
     .Apply = [](C& c, const R& r, const std::string& v) {
       // ParseWhole is called directly because the range goes up to 4294967295, which does not fit
       // the int that IntValue returns.
       c.Create.Seed = std::uint32_t(ParseWhole(r.Name, v, r.Lo, r.Hi));
       c.Seed = c.Create.Seed;
     }},
    {.Name = "--no-cache", .Commands = kCreate | kRender | kDemo, .Section = kAfter,
     .Help = "sign every photo anew, without the signature cache in $XDG_CACHE_HOME/zorbel "
             "(else ~/.cache/zorbel)",
     .Apply = [](C& c, const R&, const std::string&) {
       c.Create.NoCache = true;
       c.NoCache = true;
     }},

    // library
    {.Name = "--tile", .Commands = kLibrary, .Section = kLib, .Help = "make a tile library",
     .Apply = [](C& c, const R&, const std::string&) { c.Library.Tile = true; }},
    {.Name = "--replace", .Commands = kLibrary, .Section = kLib,
     .Help = "replace your library NAME (the old one stays whole until the new one is made)",
     .Apply = [](C& c, const R&, const std::string&) { c.Library.Replace = true; }},

    // export
    {.Name = "--web", .Kind = K::Folder, .Value = "DIR", .Commands = kExport, .Section = kExp,
     .Help = "write the zoomable web mosaic into the folder DIR (new, empty or an earlier web "
             "mosaic): open DIR/index.html in a browser",
     .Apply = [](C& c, const R&, const std::string& v) {
       // A second --web would silently replace the first folder in Output, so it is refused. The
       // folder takes the field that otherwise holds the picture's file name.
       if (c.Export.Web) Fail("--web is given twice");
       c.Export.Web = true;
       c.Export.Output = v;
     }},
    {.Name = "--quality", .Kind = K::Number, .Value = "N", .Commands = kExport, .Section = kExp,
     .Help = "JPEG quality of a JPEG picture, a JPEG-compressed TIFF or the web mosaic's tiles, "
             "{range} (default 92; web mosaic 85)",
     .Lo = 1, .Hi = 100,
     .Apply = [](C& c, const R& r, const std::string& v) {
       // One number sets both qualities, so the option works alike for a picture and for web
       // tiles. Without it each keeps its own default, which is why the help names two.
       c.Export.Settings.JpegQuality = c.Export.Settings.TileQuality = IntValue(r, v);
     }},
    {.Name = "--tiff-compression", .Kind = K::Choice, .Commands = kExport, .Section = kExp,
     .Help = "compression of a TIFF picture (default deflate)", .Choices = {"deflate", "jpeg"},
     .Apply = [](C& c, const R& r, const std::string& v) {
       c.Export.Settings.TiffCompression = ChoiceIndex(r, v) == 0 ? TTiffCompression::Deflate
                                                                    : TTiffCompression::Jpeg;
     }},

    {.Name = "--trim", .Commands = kExport, .Section = kExp,
     .Help = "cut the picture to the cells' area, leaving out the strips at the right and bottom "
             "where the cells do not fill the page (the resolution kept)",
     .Apply = [](C& c, const R&, const std::string&) { c.Export.Trim = true; }},

    // info, libraries
    {.Name = "--json", .Commands = kInfo | kLibraries, .Section = kOut,
     .Help = "print JSON instead of text (its fields: see the manual page zorbel-cli(1))",
     .Apply = [](C& c, const R&, const std::string&) { c.Json = true; }},

    // Progress on standard error: shown on a terminal unless --quiet, and
    // elsewhere only with --progress.
    {.Name = "--progress", .Commands = kCreate | kRender | kDemo | kLibrary | kExport, .Section = kAll,
     .Help = "show the progress also when standard error is not a terminal (a plain line at "
             "every tenth of a stage)",
     .Apply = [](C& c, const R&, const std::string&) {
       // Each of the two options looks for the other's value, so the clash is found in either
       // order. Giving the same one twice is accepted.
       if (c.Progress == TProgressShow::Never) Fail("--progress and --quiet: choose one");
       c.Progress = TProgressShow::Always;
     }},
    {.Name = "--quiet", .Commands = kCreate | kRender | kDemo | kLibrary | kExport, .Section = kAll,
     .Help = "show no progress",
     .Apply = [](C& c, const R&, const std::string&) {
       if (c.Progress == TProgressShow::Always) Fail("--progress and --quiet: choose one");
       c.Progress = TProgressShow::Never;
     }},
    // The work is shared among this many threads; main() hands the number to
    // the core before the command runs.
    {.Name = "--threads", .Kind = K::Number, .Value = "N", .Commands = kAllCommands, .Section = kAll,
     .Help = "use at most N threads, {range} (default: one per processor)", .Lo = 1, .Hi = 1024,
     .Apply = [](C& c, const R& r, const std::string& v) { c.Threads = IntValue(r, v); }},
};

// The command's name, its arguments as the help shows them, its bit, its help text and the kind of
// its plain arguments. The bit ties a command to the option rows that name it. The kind serves the
// completions; Switch stands for a command without plain arguments, as "libraries" is.
const std::vector<TCommandRow> kCommands = {
    {"create", "MAIN_IMAGE", kCreate, "make a new mosaic project; prints its project.ZB8", TValueKind::File},
    {"render", "PROJECT", kRender, "render a project (its folder or project.ZB8)", TValueKind::Path},
    {"demo", "OUTDIR", kDemo, "create and render the demo mosaic in a new project folder inside OUTDIR",
     TValueKind::Folder},
    {"export", "PROJECT OUTPUT", kExport,
     "the drawn mosaic as one picture with its print resolution and sRGB profile (OUTPUT .png, "
     ".jpg or .tif), as a web mosaic (--web DIR), or the list of its placed cells with their "
     "layer, rectangle, photo, flips and differences (OUTPUT .csv or .json)",
     TValueKind::Path},
    {"info", "PROJECT", kInfo,
     "the project's size and resolution, cells per layer, pages, stage, photos listed, used and "
     "skipped, and its output files",
     TValueKind::Path},
    {"library", "NAME FOLDER...", kLibrary,
     "make the photo library NAME of your own (in $XDG_DATA_HOME/zorbel/PhotoLibs, else "
     "~/.local/share/zorbel/PhotoLibs) from the pictures (BMP, JPEG, PNG, WebP, TIFF, HEIC, AVIF) of "
     "the folders",
     TValueKind::Folder},
    {"libraries", "", kLibraries,
     "list the photo libraries (the program's, then yours) with their photo counts and folders",
     TValueKind::Switch},
};

// The search goes on behind the text just put in, so a replacement that holds `what` itself is not
// expanded again. `what` must not be empty, as an empty text is found everywhere.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// `text` in lines of at most `width` characters, every line but the first
// indented by `indent`.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t width) {
  std::string out, line;
  std::size_t start = 0;
  // Ends the current line. The break and the indent go before a line, not after it, so the first
  // line continues whatever the caller has already written and the result ends without a line
  // break.
  const auto flush = [&] {
    if (!out.empty()) {
      out += '\n';
      out.append(indent, ' ');
    }
    out += line;
    line.clear();
  };
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The width includes the indent and the blank before the word. A word longer than the space
    // left is not cut: it gets a line of its own and runs over.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) flush();
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  // The last line is still waiting here. For an empty text there is none, and the result stays
  // empty.
  if (!line.empty()) flush();
  return out;
}

// The help text starts behind 27 characters and lines end at 96, which leaves 69 characters of
// text to a line.
constexpr std::size_t kHelpColumn = 27, kHelpWidth = 96;

std::string OptionLine(const TOptionRow& row) {
  std::string head = "  " + OptionSynopsis(row);
  // A head of up to 25 characters is filled up to the help column, which leaves at least two
  // blanks: "  --enhance none|10|25|50" is just 25 long and keeps its help beside it. A longer
  // one, such as "  --tiff-compression deflate|jpeg" with 33, puts the help on the next line.
  head += head.size() + 1 < kHelpColumn ? std::string(kHelpColumn - head.size(), ' ')
                                        : "\n" + std::string(kHelpColumn, ' ');
  return head + Wrap(OptionHelp(row), kHelpColumn, kHelpWidth) + "\n";
}

// ---------------------------------------------------------------- completion

// The words a shell offers for a value of `kind`: a bash snippet that fills
// COMPREPLY from "$cur".
std::string BashValues(const TOptionRow& row) {
  // The snippet runs inside the function _zorbel_cli and relies on its local `cur`. The helper
  // functions it names are written at the top of the script by BashCompletion, so a name changed
  // there must be changed here.
  switch (row.Kind) {
    case TValueKind::Choice: return "COMPREPLY=($(compgen -W '" + Join(row.Choices, " ", " ") + "' -- \"$cur\"))";
    case TValueKind::Library:
      // Names may hold blanks: one a line, and quoted as file names are.
      return "local IFS=$'\\n'; compopt -o filenames 2>/dev/null; "
             "COMPREPLY=($(compgen -W \"$(_zorbel_cli_libraries)\" -- \"$cur\"))";
    case TValueKind::File:
    case TValueKind::Path: return "_zorbel_cli_files";
    case TValueKind::Folder: return "_zorbel_cli_dirs";
    default: return "COMPREPLY=()";
  }
}

// Example: the text "yours: [a]" becomes "yours\: \[a\]". Without the backslashes the colon would
// end the part it stands in, and the bracket would close the help text of an option too early.
std::string ZshEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    if (c == '\'') {
      // Inside single quotes the shell has no escape for a quote, so the string is left and
      // entered again around it. The help of "libraries", which speaks of "the program's", needs
      // this.
      out += "'\\''";
      continue;
    }
    out += c;
  }
  return out;
}

// The label is what zsh shows above the matches. In the last case the action is a single blank:
// zsh then shows the label as a hint but offers no words, which suits numbers and free text.
std::string ZshAction(const TOptionRow& row) {
  const std::string what = Lower(row.Value[0] ? row.Value : "value");
  switch (row.Kind) {
    case TValueKind::Choice: return ":" + what + ":(" + Join(row.Choices, " ", " ") + ")";
    case TValueKind::Library: return ":library:_zorbel_cli_libraries";
    case TValueKind::File:
    case TValueKind::Path: return ":" + what + ":_files";
    case TValueKind::Folder: return ":" + what + ":_files -/";
    default: return ":" + what + ": ";
  }
}

}  // namespace

const std::vector<TOptionRow>& OptionTable() { return kTable; }
const std::vector<TCommandRow>& CommandTable() { return kCommands; }

// The bit is needed because a name alone is not unique: "--tile" with kCreate finds the row that
// takes a size, with kLibrary the switch. The first match wins, so one command must not have two
// rows of a name. Modes plays no part here. The pointer stays valid as long as the table; null
// means that the command has no such option.
const TOptionRow* FindOption(const std::string& name, unsigned commandBit) {
  for (const TOptionRow& row : kTable)
    if (name == row.Name && (row.Commands & commandBit)) return &row;
  return nullptr;
}

// For rows whose Lo and Hi both fit an int; the range check then makes the narrowing exact.
int IntValue(const TOptionRow& row, const std::string& text) {
  return int(ParseWhole(row.Name, text, row.Lo, row.Hi));
}

// A row without a Value shows its choices instead: "--web DIR", but "--fit best|crop|stretch". A
// switch is its bare name.
std::string OptionSynopsis(const TOptionRow& row) {
  if (row.Kind == TValueKind::Switch) return row.Name;
  return std::string(row.Name) + " " + (row.Value[0] ? row.Value : Join(row.Choices, "|", "|"));
}

// The limits and names in the help come from the fields that the checks use, so the two cannot
// drift apart: --random reads "randomize level, 1..100 (default 20)". A text without the
// placeholders comes back unchanged.
std::string OptionHelp(const TOptionRow& row) {
  std::string help = Replace(row.Help, "{range}", std::to_string(row.Lo) + ".." + std::to_string(row.Hi));
  return Replace(help, "{choices}", Join(row.Choices, ", ", " or "));
}

// `commandBit` may hold several bits: one gives the usage of a single command, kAllCommands that
// of them all. Each command takes a line for its form, and its help starts on the next line at the
// help column.
std::string CommandUsage(unsigned commandBit) {
  std::string text;
  for (const TCommandRow& command : kCommands) {
    if (!(command.Bit & commandBit)) continue;
    std::string head = std::string("  zorbel-cli ") + command.Name + " [options]";
    // "libraries" has no arguments, and its line must not end in a blank.
    if (command.Arguments[0]) head += std::string(" ") + command.Arguments;
    text += head + "\n" + std::string(kHelpColumn, ' ') + Wrap(command.Help, kHelpColumn, kHelpWidth) + "\n";
  }
  return text;
}

// The help of one command: its usage, an empty line, then its options in table order without
// section titles. The help texts are those of the full usage, so a row shared by two commands
// reads the same for both.
std::string CommandHelp(unsigned commandBit) {
  std::string text = CommandUsage(commandBit) + "\n";
  for (const TOptionRow& row : kTable)
    if (row.Commands & commandBit) text += OptionLine(row);
  return text;
}

std::string UsageText() {
  std::string text = "Usage:\n" + CommandUsage(kAllCommands) + "  zorbel-cli --help | --version\n";
  // Collects the section titles in the order in which the table first uses them. Rows of one
  // section need not stand together; a row with a new title opens a new section at its place.
  std::vector<std::string> sections;
  for (const TOptionRow& row : kTable)
    if (std::find(sections.begin(), sections.end(), row.Section) == sections.end())
      sections.push_back(row.Section);
  for (const std::string& section : sections) {
    text += "\n" + section + "\n";
    // Sections are matched by their text, and the rows are not filtered by command, so each row is
    // printed once, under its own title.
    for (const TOptionRow& row : kTable)
      if (row.Section == section) text += OptionLine(row);
  }
  // The raw string begins with a line break right after the bracket, which gives the empty line
  // before this paragraph.
  text += R"(
Progress (create --render, render, demo, library, export): one line per stage on standard
error, redrawn in place on a terminal and not shown elsewhere; the log goes to standard output.

Exit status: 0 done, 1 failed (missing file, no photos, a render error or a render that
could draw no photo), 2 bad command line. A render that skipped some photos ends 0 and says
how many in its last line.
)";
  return text;
}

// Writes the script in three steps: helper functions and the list of commands, then the code that
// works out which option a value belongs to, then one case block per command. The helpers for
// files and folders prefer _filedir and fall back on compgen, so the script also works where
// bash-completion is not loaded.
std::string BashCompletion() {
  std::string s =
      "# bash completion for zorbel-cli, made from its option table.\n"
      "_zorbel_cli_libraries() {\n"
      "  zorbel-cli libraries --json 2>/dev/null | sed -n 's/^ *\"name\": \"\\(.*\\)\",$/\\1/p'\n"
      "}\n"
      "# Paths through bash-completion's _filedir where it is loaded.\n"
      "_zorbel_cli_files() {\n"
      "  if declare -F _filedir >/dev/null; then _filedir; return; fi\n"
      "  local IFS=$'\\n'\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "}\n"
      "_zorbel_cli_dirs() {\n"
      "  if declare -F _filedir >/dev/null; then _filedir -d; return; fi\n"
      "  local IFS=$'\\n'\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  COMPREPLY=($(compgen -d -- \"$cur\"))\n"
      "}\n"
      "_zorbel_cli() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  if ((COMP_CWORD == 1)); then\n"
      "    COMPREPLY=($(compgen -W '";
  for (const TCommandRow& command : kCommands) s += std::string(command.Name) + " ";
  // The generated lines bring three spellings to one form. In "--mode adv" prev is the option
  // already. "--mode=adv" may arrive as three words, and then the option is two words back, or as
  // one, and then it is split at the first "=". A prev that is no option is emptied, so that it
  // matches none of the arms below.
  s += "--help --version' -- \"$cur\"))\n"
       "    return\n"
       "  fi\n"
       "  local command=${COMP_WORDS[1]}\n"
       "  # --option=value: bash splits the word at \"=\" (COMP_WORDBREAKS), or not.\n"
       "  if [[ $prev == = ]] && ((COMP_CWORD >= 3)); then\n"
       "    prev=${COMP_WORDS[COMP_CWORD-2]}\n"
       "  elif [[ $cur == --*=* ]]; then\n"
       "    prev=${cur%%=*}\n"
       "    cur=${cur#*=}\n"
       "  elif [[ $prev != -* ]]; then\n"
       "    prev=\n"
       "  fi\n"
       "  case $command in\n";
  for (const TCommandRow& command : kCommands) {
    s += std::string("    ") + command.Name + ")\n      case $prev in\n";
    std::string options;
    for (const TOptionRow& row : kTable) {
      if (!(row.Commands & command.Bit)) continue;
      options += std::string(row.Name) + " ";
      // Switches get no arm: after --portrait the script goes on to offer options or plain
      // arguments. An arm for a value ends in "return", so these are not mixed with the values.
      if (row.Kind != TValueKind::Switch)
        s += std::string("        ") + row.Name + ") " + BashValues(row) + "; return ;;\n";
    }
    // Option names are offered only once a dash has been typed. --help is added by hand because it
    // has no row in the table.
    s += "      esac\n"
         "      if [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W '" + options + "--help' -- \"$cur\"))\n"
         "        return\n"
         "      fi\n";
    // For "libraries" the kind is Switch, which falls to the default of BashValues and offers
    // nothing.
    TOptionRow positional{.Name = "", .Kind = command.Positional};
    s += "      " + BashValues(positional) + "\n      ;;\n";
  }
  s += "  esac\n"
       "}\n"
       "complete -F _zorbel_cli zorbel-cli\n";
  return s;
}

// The result is both a file for zsh's function path, by its #compdef line, and a function that
// calls itself at the end. The (f) flag splits the library names at line ends only, so a name with
// blanks stays one entry.
std::string ZshCompletion() {
  std::string s =
      "#compdef zorbel-cli\n"
      "# zsh completion for zorbel-cli, made from its option table.\n"
      "_zorbel_cli_libraries() {\n"
      "  local -a names\n"
      "  names=(${(f)\"$(zorbel-cli libraries --json 2>/dev/null |\n"
      "    sed -n 's/^ *\"name\": \"\\(.*\\)\",$/\\1/p')\"})\n"
      "  compadd -a names\n"
      "}\n"
      "_zorbel-cli() {\n"
      "  local -a commands\n"
      "  commands=(\n";
  // _describe splits each entry at its first plain colon into name and description, which is why
  // colons in the help are escaped.
  for (const TCommandRow& command : kCommands)
    s += std::string("    '") + command.Name + ":" + ZshEscape(command.Help) + "'\n";
  // The command is read from words[2] before the shift moves it to the front. With CURRENT lowered
  // by one as well, _arguments sees the command in the place of the program name and counts the
  // plain arguments behind it.
  s += "  )\n"
       "  if (( CURRENT == 2 )); then\n"
       "    _describe -t commands 'zorbel-cli command' commands\n"
       "    compadd -- --help --version\n"
       "    return\n"
       "  fi\n"
       "  local command=$words[2]\n"
       "  shift words\n"
       "  (( CURRENT-- ))\n"
       "  case $command in\n";
  for (const TCommandRow& command : kCommands) {
    // Everything up to the end of the block is one shell command spread over lines, so each spec
    // has to end in a backslash; -S stops offering options after a lone "--".
    s += std::string("    ") + command.Name + ")\n      _arguments -S \\\n";
    for (const TOptionRow& row : kTable) {
      if (!(row.Commands & command.Bit)) continue;
      const bool repeatable = std::string(row.Help).find("repeatable") != std::string::npos;
      // The "=" behind the name tells zsh that the value may follow in the same word or in the
      // next one. For --random the spec reads '--random=[randomize level, 1..100 (default 20)]:n:
      // '.
      s += std::string("        '") + (repeatable ? "*" : "") + row.Name +
           (row.Kind == TValueKind::Switch ? "" : "=") + "[" + ZshEscape(OptionHelp(row)) + "]" +
           (row.Kind == TValueKind::Switch ? "" : ZshAction(row)) + "' \\\n";
    }
    const char* what = command.Positional == TValueKind::Folder ? "_files -/" : "_files";
    // With no plain arguments nothing would follow the last backslash, so "&& return" finishes the
    // command. Otherwise the spec for the plain arguments comes last and has no backslash.
    if (command.Positional == TValueKind::Switch)
      s += "        && return\n      ;;\n";
    else
      s += std::string("        '*:") + Lower(command.Arguments) + ":" + what + "'\n      ;;\n";
  }
  s += "  esac\n"
       "}\n"
       "_zorbel-cli \"$@\"\n";
  return s;
}

}  // namespace zb::cli
