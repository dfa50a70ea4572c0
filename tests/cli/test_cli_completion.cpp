// SPDX-License-Identifier: GPL-3.0-or-later
// The shell completions made from the option table: bash run on a command
// line for every option of every command (its name from a prefix, then its
// values), and the zsh script checked by zsh and for every option.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_completion.h"
#include "cli/cli_option_table.h"
#include "temp_dir.h"


// GCC 12 warns, falsely, of overlapping copies inside std::string's
// operators where it inlines them into this file (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
namespace zb::cli {
namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct TLine {
  std::vector<std::string> Words;  // after "zorbel-cli"; the last is completed
  std::set<std::string> Wanted;    // each must be offered
  std::set<std::string> Unwanted;  // none may be offered
};

// Completes each line in one bash and returns the words offered per line.
std::vector<std::set<std::string>> Complete(const fs::path& script, const fs::path& cliDir,
                                            const std::vector<TLine>& lines, const fs::path& cwd) {
  std::string body = "PATH=" + Quote(cliDir.string()) + ":$PATH\nsource " + Quote(script.string()) +
                     "\ncd " + Quote(cwd.string()) + "\n";
  for (const TLine& line : lines) {
    body += "COMP_WORDS=(zorbel-cli";
    for (const std::string& w : line.Words) body += " " + Quote(w);
    body += ")\nCOMP_CWORD=" + std::to_string(line.Words.size()) +
            "\nCOMPREPLY=()\n_zorbel_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\necho '--end--'\n";
  }
  const fs::path file = cwd / "complete.sh";
  std::ofstream(file) << body;
  const std::string out = Shell("bash --norc --noprofile " + Quote(file.string()) + " 2>&1");
  std::vector<std::set<std::string>> offered(1);
  std::istringstream in(out);
  for (std::string word; std::getline(in, word);) {
    if (word == "--end--")
      offered.emplace_back();
    else if (!word.empty())
      offered.back().insert(word);
  }
  offered.pop_back();
  return offered;
}

TEST(CliCompletion, BashOffersEveryOptionAndItsValues) {
  if (Shell("command -v bash").empty()) GTEST_SKIP() << "bash is not installed";
  testing::TempDir dir;
  const fs::path script = dir.path() / "zorbel-cli.bash";
  std::ofstream(script) << BashCompletion();
  // Files and folders to be offered where a path is asked.
  fs::create_directories(dir.path() / "work" / "photos dir");
  std::ofstream(dir.path() / "work" / "main.jpg") << "x";
  const fs::path cliDir = fs::path(ZB_CLI_PROGRAM).parent_path();

  std::vector<TLine> lines;
  std::set<std::string> commands;
  for (const TCommandRow& c : CommandTable()) commands.insert(c.Name);
  lines.push_back({{""}, commands, {}});
  for (const TCommandRow& command : CommandTable()) {
    for (const TOptionRow& row : OptionTable()) {
      if (!(row.Commands & command.Bit)) continue;
      const std::string name = row.Name;
      // The name from its first letters, and not for other commands.
      lines.push_back({{command.Name, name.substr(0, 4)}, {name}, {}});
      std::set<std::string> values;
      std::set<std::string> unwanted;
      switch (row.Kind) {
        case TValueKind::Choice: values.insert(row.Choices.begin(), row.Choices.end()); break;
        case TValueKind::File:
        case TValueKind::Path: values = {"main.jpg", "photos dir"}; break;
        case TValueKind::Folder: values = {"photos dir"}, unwanted = {"main.jpg"}; break;
        case TValueKind::Library: values = {"Demo Colours", "Demo Shapes"}; break;
        default: continue;
      }
      lines.push_back({{command.Name, name, ""}, values, unwanted});
      lines.push_back({{command.Name, name, "=", ""}, values, unwanted});  // "--name=": bash splits at "="
    }
    for (const TOptionRow& row : OptionTable())
      if (!(row.Commands & command.Bit) && !FindOption(row.Name, command.Bit))
        lines.push_back({{command.Name, row.Name}, {}, {row.Name}});
  }
  // A value is completed from its first letters too.
  lines.push_back({{"create", "--mode", "adv"}, {"advanced"}, {"beginner"}});
  lines.push_back({{"create", "--render", "--paper", "A"}, {"A1", "A2", "A3", "A4"}, {"Letter"}});

  const std::vector<std::set<std::string>> offered = Complete(script, cliDir, lines, dir.path() / "work");
  ASSERT_EQ(offered.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(lines[i].Words));
    for (const std::string& w : lines[i].Wanted) EXPECT_TRUE(offered[i].count(w)) << w;
    for (const std::string& w : lines[i].Unwanted) EXPECT_FALSE(offered[i].count(w)) << w;
  }
}

// zsh reads the script, and each command's _arguments lists its options.
TEST(CliCompletion, ZshListsEveryOptionUnderItsCommand) {
  const std::string zsh = ZshCompletion();
  for (const TCommandRow& command : CommandTable()) {
    const std::size_t from = zsh.find(std::string("    ") + command.Name + ")\n");
    ASSERT_NE(from, std::string::npos) << command.Name;
    const std::size_t to = zsh.find(";;", from);
    const std::string part = zsh.substr(from, to - from);
    for (const TOptionRow& row : OptionTable()) {
      const std::string written = row.Name + std::string(row.Kind == TValueKind::Switch ? "[" : "=[");
      const bool listed = part.find("'" + written) != std::string::npos || part.find("'*" + written) != std::string::npos;
      EXPECT_EQ(listed, (row.Commands & command.Bit) != 0) << command.Name << " " << row.Name;
    }
  }
  if (Shell("command -v zsh").empty()) GTEST_SKIP() << "zsh is not installed";
  testing::TempDir dir;
  const fs::path script = dir.path() / "_zorbel-cli";
  std::ofstream(script) << zsh;
  EXPECT_EQ(Shell("zsh -n " + Quote(script.string()) + " 2>&1; echo $?"), "0\n");
}

}  // namespace
}  // namespace zb::cli
