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

// The command line of a windowed program, read before the window system
// starts (a wrong command line is told without a display): at most
// `positionals` arguments that are not options, and no option but the
// window system's own (-style, -platform, ...), which the application
// object takes. Returns -1 when it is right; otherwise prints `usage` on
// standard error and returns 2.
inline int CheckWindowArguments(int argc, char** argv, int positionals, const std::string& usage) {
  // Qt's options that take a value, then those that take none.
  static const char* const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                          "qmljsdebugger", "qwindowgeometry", "qwindowicon", "qwindowtitle",
                                          "session", "style", "stylesheet", "display", "geometry", "title",
                                          "name"};
  static const char* const withoutValue[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
  int count = 0;
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    std::string arg = argv[i];
    if (arg.size() < 2 || arg[0] != '-') {
      ok = ++count <= positionals;
      continue;
    }
    arg.erase(0, arg[1] == '-' ? 2 : 1);
    bool known = false;
    for (const char* name : withValue)
      if (arg == name) known = ++i < argc;  // its value follows
    for (const char* name : withoutValue) known = known || arg == name;
    ok = known;
  }
  if (ok) return -1;
  std::fputs(usage.c_str(), stderr);
  return 2;
}

}  // namespace zb
