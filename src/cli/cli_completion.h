// SPDX-License-Identifier: GPL-3.0-or-later
// The shell completions of zorbel-cli, made from its option and command
// tables (cli_option_table.h): for each command its options, and for each
// option the values a shell offers (choices, library names, files, folders).
// zbcompletion writes them at build time; they are installed with the program.
#pragma once

#include <string>

namespace zb::cli {

// The completion scripts of bash and zsh.
std::string BashCompletion();
std::string ZshCompletion();

}  // namespace zb::cli
