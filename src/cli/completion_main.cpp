// SPDX-License-Identifier: GPL-3.0-or-later
// zbcompletion OUTDIR: writes zorbel-cli's shell completions, made from its
// option table, as OUTDIR/zorbel-cli (bash) and OUTDIR/_zorbel-cli (zsh).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/cli_option_table.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zbcompletion OUTDIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  for (const auto& [name, text] : {std::pair{"zorbel-cli", zb::cli::BashCompletion()},
                                    std::pair{"_zorbel-cli", zb::cli::ZshCompletion()}}) {
    std::ofstream out(dir / name);
    out << text;
    if (!out.flush()) {
      std::cerr << "zbcompletion: cannot write " << (dir / name).string() << '\n';
      return 1;
    }
  }
  return 0;
}
