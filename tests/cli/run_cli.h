// SPDX-License-Identifier: GPL-3.0-or-later
// The built zorbel-cli run as a user runs it, with its exit status and what
// it wrote to standard output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace zb::testing {

struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

inline std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs zorbel-cli with `args`, its output kept in files of `dir`.
inline TRun RunCli(const TempDir& dir, const std::vector<std::string>& args) {
  std::string command = Quoted(ZB_CLI_PROGRAM);
  for (const std::string& a : args) command += ' ' + Quoted(a);
  const std::filesystem::path out = dir.path() / "stdout.txt", err = dir.path() / "stderr.txt";
  command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string()) + " </dev/null";
  const int status = std::system(command.c_str());
  TRun run;
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadText(out);
  run.Err = ReadText(err);
  return run;
}

}  // namespace zb::testing
