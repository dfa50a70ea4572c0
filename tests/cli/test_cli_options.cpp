// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of zorbel-cli: what good command lines set and how bad
// ones are refused.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace zb::cli {
namespace {

using Args = std::vector<std::string>;
using Kind = TCliCommand::TKind;

// Checks the parser of zorbel-cli inside the test process, without starting the program. Two
// tables of command lines go through ParseCommandLine: good ones with a function that looks at the
// resulting fields, bad ones with a part of the expected message. The other tests hold the option
// table, the help texts and the manual page together, so a new option or command has to appear in
// all of them. The tests share no state and can run in any order.
TEST(CliOptions, GoodCommandLinesSetTheirFields) {
  struct Case {
    Args Line;
    // A function per line lets a case look at just the fields it is about; the first case is the
    // one that covers the defaults.
    std::function<void(const TCliCommand&)> Check;
  };
  // The same ten numbers, taken in pairs, as the --enhance-points text in the advanced case below,
  // which captures this variable by reference.
  const TCurvePoints points = {{{0, 0}, {10, 20}, {30, 40}, {50, 60}, {255, 255}}};
  // Some cases fix which rule wins: -h gives Help even after the unknown --bogus, and after a bare
  // -- a word that begins with a dash is a file name.
  const std::vector<Case> cases = {
      {{"create", "m.jpg"},
       [](const TCliCommand& c) {
         const TCreateOptions& o = c.Create;
         EXPECT_EQ(c.Kind, Kind::Create);
         EXPECT_EQ(o.Mode, TCreateMode::Beginner);
         EXPECT_EQ(o.MainImage, "m.jpg");
         // Enhance and Alpha hold the index of a preset, not a percentage: 2 is the preset that
         // FindPreset gives for 25.
         EXPECT_EQ(o.Enhance, 2);
         EXPECT_EQ(o.Alpha, 2);
         EXPECT_EQ(o.Random, 20);
         EXPECT_TRUE(o.CropCells);
         EXPECT_EQ(o.BorderColor, 0xFFFFFFu);
         // These settings have no default value of their own; they stay empty, so later code can
         // tell a missing option from one that was given.
         EXPECT_FALSE(o.Cell || o.Custom || o.Ppi || o.Pages || o.Render);
       }},
      {{"create", "--mode=tile", "--tile", "25x25", "--tile-unit", "mm", "--custom", "90,80",
        "--unit", "cm", "--library", "A", "--library=B", "--limit-repeat", "--max-shape-diff", "7",
        "m.jpg"},
       [](const TCliCommand& c) {
         const TCreateOptions& o = c.Create;
         EXPECT_EQ(o.Mode, TCreateMode::Tile);
         // The sides of a tile are kept as the text that was typed, unlike the whole numbers of
         // --cell and --pages.
         EXPECT_EQ(o.Tile->Width, "25");
         EXPECT_EQ(o.TileUnit, TTileUnit::Mm);
         // The two sides may be parted by a comma as well as by an x.
         EXPECT_EQ(o.Custom->Width, "90");
         EXPECT_EQ(o.Custom->Height, "80");
         EXPECT_EQ(o.Unit, TLengthUnit::Cm);
         // A repeated --library adds to the list in the order given instead of replacing the
         // earlier one.
         EXPECT_EQ(o.Libraries, (std::vector<std::string>{"A", "B"}));
         EXPECT_TRUE(o.LimitRepeat);
         EXPECT_EQ(o.MaxShapeDiff, 7);
       }},
      // The smallest tiles, exactly at the limit, in either unit.
      {{"create", "--mode", "tile", "--tile", "0.4x0.4", "m.jpg"},
       [](const TCliCommand& c) {
         // Each unit has a limit of its own, not one converted from the other: 0.4 inch is 10.16
         // mm, yet 10 mm is accepted in the next case. The bad lines try 0.3 inch and 9.5 mm.
         EXPECT_EQ(c.Create.Tile->Width, "0.4");
         EXPECT_EQ(c.Create.Tile->Height, "0.4");
       }},
      {{"create", "--mode", "tile", "--tile", "10x10", "--tile-unit", "mm", "m.jpg"},
       [](const TCliCommand& c) {
         EXPECT_EQ(c.Create.Tile->Width, "10");
         EXPECT_EQ(c.Create.TileUnit, TTileUnit::Mm);
       }},
      {{"create", "--mode", "advanced", "--pages", "1024x768", "--hflip", "--paper", "a4", "--ppi",
        "150", "--fit", "Crop", "--portrait", "--enhance-points", "0,0,10,20,30,40,50,60,255,255",
        "--photos", "dir", "--photo-list", "list.txt", "--recursive", "m.jpg"},
       [&](const TCliCommand& c) {
         const TCreateOptions& o = c.Create;
         EXPECT_EQ(o.Mode, TCreateMode::Advanced);
         EXPECT_EQ(o.Pages->Width, 1024);
         EXPECT_EQ(o.Pages->Height, 768);
         EXPECT_TRUE(o.HFlip);
         EXPECT_FALSE(o.VFlip);
         // The paper name is kept as typed, in lower case here, while Crop with a capital is
         // matched to its fit mode.
         EXPECT_EQ(o.Paper, "a4");
         EXPECT_EQ(o.Ppi, 150);
         EXPECT_EQ(o.Fit, TFitMode::CropToFill);
         EXPECT_TRUE(o.Portrait);
         EXPECT_EQ(*o.EnhancePoints, points);
         // The entries are indexed next, so a wrong count has to end this check at once.
         ASSERT_EQ(o.Photos.size(), 2u);
         // Folders and list files share one list that keeps their order, with the kind telling
         // them apart.
         EXPECT_EQ(o.Photos[0].Kind, TPhotoSource::TKind::Path);
         EXPECT_EQ(o.Photos[1].Kind, TPhotoSource::TKind::List);
         EXPECT_EQ(o.Photos[1].Path, "list.txt");
         EXPECT_TRUE(o.Recursive);
       }},
      {{"create", "--border-color", "#FF8000", "--border", "20", "--enhance", "none", "--alpha",
        "50%", "--cell", "32X24", "--render", "--seed", "7", "--safe-mode", "m.jpg"},
       [](const TCliCommand& c) {
         const TCreateOptions& o = c.Create;
         EXPECT_EQ(o.BorderColor, 0x0080FFu);  // red in the lowest byte
         EXPECT_EQ(o.Border, 20);
         // The word none is preset 0, and 50% below is preset 3; the percent sign may be left out.
         EXPECT_EQ(o.Enhance, 0);
         EXPECT_EQ(o.Alpha, 3);
         // A capital X parts the sides too.
         EXPECT_EQ(o.Cell->Width, 32);
         EXPECT_EQ(o.Cell->Height, 24);
         EXPECT_TRUE(o.Render && o.SafeMode);
         EXPECT_EQ(o.Seed, 7u);
       }},
      {{"render", "proj", "--seed", "4294967295"},
       [](const TCliCommand& c) {
         EXPECT_EQ(c.Kind, Kind::Render);
         EXPECT_EQ(c.Target, "proj");
         // The largest seed, 2 to the power 32 minus 1; one more is refused among the bad lines.
         EXPECT_EQ(c.Seed, 4294967295u);
         EXPECT_FALSE(c.SafeMode);
       }},
      {{"demo", "out", "--safe-mode"},
       [](const TCliCommand& c) {
         EXPECT_EQ(c.Kind, Kind::Demo);
         EXPECT_EQ(c.Target, "out");
         EXPECT_TRUE(c.SafeMode);
         // An empty seed means that none was given, which differs from a seed of 0.
         EXPECT_FALSE(c.Seed);
         EXPECT_FALSE(c.NoCache);
       }},
      {{"render", "proj", "--no-cache"}, [](const TCliCommand& c) { EXPECT_TRUE(c.NoCache); }},
      {{"create", "--render", "--no-cache", "m.jpg"},
       [](const TCliCommand& c) { EXPECT_TRUE(c.Create.NoCache); }},
      {{"create", "--", "-odd.jpg"},
       [](const TCliCommand& c) { EXPECT_EQ(c.Create.MainImage, "-odd.jpg"); }},
      {{"create", "--bogus", "-h"}, [](const TCliCommand& c) { EXPECT_EQ(c.Kind, Kind::Help); }},
      {{"--help"}, [](const TCliCommand& c) { EXPECT_EQ(c.Kind, Kind::Help); }},
      {{"--version"}, [](const TCliCommand& c) { EXPECT_EQ(c.Kind, Kind::Version); }},
      {{"libraries"}, [](const TCliCommand& c) { EXPECT_EQ(c.Kind, Kind::Libraries); }},
      // Progress: on a terminal unless --quiet, elsewhere only with --progress.
      {{"render", "proj"},
       [](const TCliCommand& c) { EXPECT_EQ(c.Progress, TProgressShow::Auto); }},
      {{"demo", "out", "--progress"},
       [](const TCliCommand& c) { EXPECT_EQ(c.Progress, TProgressShow::Always); }},
      {{"library", "Mine", "photos", "--quiet"},
       [](const TCliCommand& c) { EXPECT_EQ(c.Progress, TProgressShow::Never); }},
      {{"create", "--render", "--quiet", "m.jpg"},
       [](const TCliCommand& c) { EXPECT_EQ(c.Progress, TProgressShow::Never); }},
  };
  for (const Case& c : cases) {
    // Puts the command line into the message of a failure inside Check, which would otherwise not
    // tell which case it belongs to.
    SCOPED_TRACE(::testing::PrintToString(c.Line));
    c.Check(ParseCommandLine(c.Line));
  }
}

TEST(CliOptions, BadCommandLinesAreRefusedWithOneLine) {
  struct Case {
    Args Line;
    // Just a part of the message, so a case can leave out the end of a long text.
    std::string Message;
  };
  // Many cases sit one step beyond a limit: a border of 20 is accepted above and 21 refused here,
  // and the seed 4294967296 is one too large. Others are well formed but do not fit the rest of
  // the line, such as --pages without --mode advanced, since beginner is the default mode, or
  // --seed without --render.
  const std::vector<Case> cases = {
      {{}, "no command given"},
      {{"bogus"}, "unknown command 'bogus'"},
      {{"--frob"}, "unknown option '--frob'"},
      {{"create", "--frob", "m.jpg"}, "unknown option '--frob' for create"},
      {{"render", "p", "--mask", "2"}, "unknown option '--mask' for render"},
      {{"create", "--no-cache", "m.jpg"}, "--no-cache applies to the render: add --render"},
      {{"create", "--border", "21", "m.jpg"}, "--border: expected a whole number from 0 to 20, got '21'"},
      {{"create", "--border", "-1", "m.jpg"}, "--border: expected a whole number from 0 to 20"},
      {{"create", "--border", "2.5", "m.jpg"}, "--border: expected a whole number"},
      {{"create", "--cell", "0x36", "m.jpg"}, "--cell: expected a whole number from 1"},
      {{"create", "--cell", "48", "m.jpg"}, "--cell: expected WIDTHxHEIGHT"},
      {{"create", "--random", "0", "m.jpg"}, "--random: expected a whole number from 1 to 100"},
      {{"create", "--ppi", "97", "m.jpg"}, "--ppi: expected 72, 96"},
      {{"create", "--ppi", "abc", "m.jpg"},
       "--ppi: expected 72, 96, 100, 120, 150, 180 or 200, got 'abc'"},
      {{"create", "--paper", "A9", "m.jpg"}, "--paper: unknown paper 'A9'"},
      {{"create", "--paper", "A4", "--custom", "10x10", "m.jpg"}, "--custom needs --paper Custom"},
      {{"create", "--custom", "0x10", "m.jpg"}, "--custom: each side must be above 0, got '0'"},
      {{"create", "--custom", "abcx10", "m.jpg"}, "--custom: 'abc' is not a number"},
      {{"create", "--unit", "mm", "m.jpg"}, "--unit: expected inch|cm, got 'mm'"},
      {{"create", "--mode", "tile", "--tile", "9.5x10", "--tile-unit", "mm", "m.jpg"},
       "--tile: each side must be at least 10 mm, got '9.5'"},
      {{"create", "--mode", "tile", "--tile", "1x0.3", "m.jpg"}, "at least 0.4 inch, got '0.3'"},
      {{"create", "--pages", "1024x768", "m.jpg"}, "--pages is not a setting of beginner mode"},
      {{"create", "--mode", "tile", "--paper", "A4", "m.jpg"}, "--paper is not a setting of tile mode"},
      {{"create", "--mode", "tile", "--safe-mode", "--render", "m.jpg"},
       "--safe-mode is not a setting of tile mode"},
      {{"create", "--mode", "advanced", "--use-all", "m.jpg"},
       "--use-all is not a setting of advanced mode"},
      {{"create", "--mode", "advanced", "--pages", "0x768", "m.jpg"}, "--pages: expected a whole"},
      {{"create", "--border-color", "FF80", "m.jpg"}, "--border-color: expected a colour RRGGBB"},
      {{"create", "--enhance", "33", "m.jpg"}, "--enhance: expected none, 10, 25 or 50"},
      {{"create", "--mode", "advanced", "--alpha-points", "1,2,3", "m.jpg"},
       "--alpha-points: expected ten numbers"},
      {{"create", "--mode", "advanced", "--enhance-points", "0,0,0,0,0,0,0,0,0,256", "m.jpg"},
       "--enhance-points: expected a whole number from 0 to 255"},
      {{"create", "--seed", "1", "m.jpg"}, "--seed applies to the render: add --render"},
      {{"create", "--mode", "fast", "m.jpg"}, "--mode: expected beginner|advanced|tile"},
      {{"create"}, "create needs a MAIN_IMAGE"},
      {{"create", "a.jpg", "b.jpg"}, "unexpected argument 'b.jpg' for create"},
      {{"create", "--library"}, "--library needs a value"},
      {{"create", "--recursive=yes", "m.jpg"}, "--recursive takes no value"},
      {{"render"}, "render needs a PROJECT"},
      {{"render", "p", "--seed", "4294967296"}, "--seed: expected a whole number"},
      {{"demo"}, "demo needs an OUTDIR"},
      {{"render", "p", "--progress", "--quiet"}, "--progress and --quiet: choose one"},
      {{"libraries", "extra"}, "unexpected argument 'extra' for libraries"},
      {{"libraries", "--quiet"}, "unknown option '--quiet' for libraries"},
      {{"--version", "render"}, "unexpected argument 'render' after --version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Line));
    try {
      ParseCommandLine(c.Line);
      // Reached when the parser threw nothing; the loop then goes on with the next case.
      ADD_FAILURE() << "accepted";
    } catch (const TCliError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.Message), std::string::npos) << message;
      // The message is to be printed as a single line, so it may not contain a line break.
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
      EXPECT_EQ(e.ExitCode(), kExitUsage);
    }
  }
}

// The help is made from the option table: every row is listed under each of
// its commands with its range, and every number row refuses the values just
// outside that range and takes the ends.
TEST(CliOptions, TheTableMakesTheHelpAndTheRanges) {
  const std::string usage = UsageText();
  for (const TOptionRow& row : OptionTable()) {
    SCOPED_TRACE(row.Name);
    // The two spaces are the indent of an option's line in the help, so a mention in the middle of
    // a sentence does not count.
    EXPECT_NE(usage.find("  " + OptionSynopsis(row)), std::string::npos);
    EXPECT_TRUE(row.Apply);
    // No brace may be left in the text that the user reads.
    EXPECT_EQ(OptionHelp(row).find('{'), std::string::npos);
    for (const TCommandRow& command : CommandTable()) {
      // Commands is a set of bits, one per command, so a row shared by two commands is looked for
      // in the help of both. Its absence from the help of the others is not tested here.
      if (row.Commands & command.Bit) {
        EXPECT_NE(CommandHelp(command.Bit).find("  " + OptionSynopsis(row)), std::string::npos) << command.Name;
      }
    }
    // The rest is about Lo and Hi, which are tested for number rows alone.
    if (row.Kind != TValueKind::Number) continue;
    // A row from 0 to 20 must show 0..20 in its help.
    EXPECT_NE(OptionHelp(row).find(std::to_string(row.Lo) + ".." + std::to_string(row.Hi)), std::string::npos);
    // For a range from 0 to 20 these are -1 and 21.
    for (const long long v : {row.Lo - 1, row.Hi + 1})
      EXPECT_THROW(IntValue(row, std::to_string(v)), TCliError) << v;
    // The ends are tried when the upper one fits a signed 32-bit integer, at most 2147483647. A
    // row with a larger end still has its refusals tested above.
    if (row.Hi <= 0x7FFFFFFF) {
      for (const long long v : {row.Lo, row.Hi}) EXPECT_EQ(IntValue(row, std::to_string(v)), v);
    }
  }
  for (const TCommandRow& command : CommandTable())
    EXPECT_NE(usage.find(std::string("zorbel-cli ") + command.Name + " [options]"), std::string::npos);
}

// The manual page names every command and every option of the table.
TEST(CliOptions, TheManualPageNamesEveryCommandAndOption) {
  std::ifstream in(ZB_CLI_MAN_PAGE);
  ASSERT_TRUE(in) << ZB_CLI_MAN_PAGE;
  // The extra parentheses around the first iterator matter: without them the line would declare a
  // function and not a string.
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // In troff source a hyphen that is to be printed as a plain minus is written with a backslash,
  // so --no-cache has to be looked for as \-\-no\-cache.
  const auto troff = [](const std::string& text) {
    std::string out;
    for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  for (const TCommandRow& command : CommandTable())
    EXPECT_NE(page.find(troff(std::string("zorbel-cli ") + command.Name)), std::string::npos) << command.Name;
  for (const TOptionRow& row : OptionTable())
    EXPECT_NE(page.find(troff(row.Name)), std::string::npos) << row.Name;
}

// The list of commands is written by hand, so a new command needs a line here. Both spellings of
// an option's value are tried, and libraries is included although it refuses --quiet.
TEST(CliOptions, ThreadsApplyToEveryCommand) {
  for (const Args& line : std::vector<Args>{{"create", "m.jpg", "--threads", "3"},
                                           {"render", "p", "--threads=3"},
                                           {"demo", "out", "--threads", "3"},
                                           {"library", "Mine", "f", "--threads", "3"},
                                           {"libraries", "--threads", "3"},
                                           {"export", "p", "a.png", "--threads", "3"}}) {
    SCOPED_TRACE(::testing::PrintToString(line));
    // Threads belongs to the command as a whole, not to the options of create, so one field serves
    // all these lines.
    EXPECT_EQ(ParseCommandLine(line).Threads, 3);
  }
  // One is the least that makes sense for a thread count, and 0 is refused like any other value
  // out of range.
  EXPECT_THROW(ParseCommandLine({"render", "p", "--threads", "0"}), TCliError);
}

TEST(CliOptions, PresetsAreTheBeginnerChoices) {
  // The result is an index from 0 for none to 3 for 50. Case does not matter, and 0 and 10% show
  // that a number works with or without its percent sign.
  EXPECT_EQ(FindPreset("None"), 0);
  EXPECT_EQ(FindPreset("0"), 0);
  EXPECT_EQ(FindPreset("10%"), 1);
  EXPECT_EQ(FindPreset("25"), 2);
  EXPECT_EQ(FindPreset("50"), 3);
  // An unknown preset is reported as -1 and not by an exception.
  EXPECT_EQ(FindPreset("75"), -1);
  // A curve is five points. This one falls from 255 at 9 to 90 at 212, while the alpha curve below
  // rises from 47 at 10 to 146 at 158. They are compared point by point, so a change to either
  // preset shows up here.
  EXPECT_EQ(EnhancePreset(2), (TCurvePoints{{{9, 255}, {50, 190}, {101, 141}, {151, 108}, {212, 90}}}));
  EXPECT_EQ(AlphaPreset(3), (TCurvePoints{{{10, 47}, {39, 70}, {62, 101}, {103, 128}, {158, 146}}}));
}

}  // namespace
}  // namespace zb::cli
