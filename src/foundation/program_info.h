// SPDX-License-Identifier: GPL-3.0-or-later
// `--help` and `--version` of the programs, answered from the arguments
// alone before anything else is made: they need no display and no
// configuration.
#pragma once

#include <cstdio>
#include <string>

#include "zb_version.h"

namespace zb {

// When the only argument is --help (-h) or --version, prints the usage or the
// version on standard output and returns 0; otherwise returns -1 and the
// program goes on.
inline int AnswerInfoOption(int argc, char** argv, const std::string& program,
                            const std::string& usage) {
  if (argc != 2) return -1;
  const std::string arg = argv[1];
  if (arg == "--help" || arg == "-h")
    std::fputs(usage.c_str(), stdout);
  else if (arg == "--version")
    std::fputs(VersionText(program).c_str(), stdout);
  else
    return -1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace zb
