// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_completion.h"

#include <vector>

#include "cli/cli_option_table.h"

namespace zb::cli {

namespace {

// The words a shell offers for a value of `kind`: a bash snippet that fills
// COMPREPLY from "$cur".
std::string BashValues(const TOptionRow& row) {
  // compgen splits its word list at blanks, so a choice is offered whole only when it holds none.
  // Kinds without a list to offer, such as Number, Text and Pair, empty COMPREPLY.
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

// Makes a text fit for a single-quoted zsh spec. Brackets and colons delimit the parts of a spec
// and so get a backslash, as a backslash itself does; a single quote closes the string, adds an
// escaped quote and opens the string again.
std::string ZshEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    if (c == '\'') {
      out += "'\\''";
      continue;
    }
    out += c;
  }
  return out;
}

// The part of an _arguments spec behind the help text: a label, then the action that fills in the
// value. A row with an empty Value gets the label "value"; --web, whose Value is DIR, gets
// ":dir:_files -/".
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

// The script reads the library names from the program itself at completion time. Its sed line
// expects each name on a line of its own that ends in a comma, so the layout of "libraries --json"
// must keep to that.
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
  for (const TCommandRow& command : CommandTable()) s += std::string(command.Name) + " ";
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
  for (const TCommandRow& command : CommandTable()) {
    s += std::string("    ") + command.Name + ")\n      case $prev in\n";
    // One walk over the table fills two places: the names gather in `options` for the word list
    // after esac, while the case arms for values go straight into the script.
    std::string options;
    for (const TOptionRow& row : OptionTable()) {
      if (!(row.Commands & command.Bit)) continue;
      options += std::string(row.Name) + " ";
      if (row.Kind != TValueKind::Switch)
        s += std::string("        ") + row.Name + ") " + BashValues(row) + "; return ;;\n";
    }
    s += "      esac\n"
         "      if [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W '" + options + "--help' -- \"$cur\"))\n"
         "        return\n"
         "      fi\n";
    // A command's plain arguments complete like an option value of the same kind, so a row with
    // nothing but that kind is enough for BashValues.
    TOptionRow positional{.Name = "", .Kind = command.Positional};
    s += "      " + BashValues(positional) + "\n      ;;\n";
  }
  s += "  esac\n"
       "}\n"
       "complete -F _zorbel_cli zorbel-cli\n";
  return s;
}

// The first word after the program is completed from the command list. Behind it the script picks
// the command's block, and _arguments does the rest from one spec per option.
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
  for (const TCommandRow& command : CommandTable())
    s += std::string("    '") + command.Name + ":" + ZshEscape(command.Help) + "'\n";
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
  for (const TCommandRow& command : CommandTable()) {
    s += std::string("    ") + command.Name + ")\n      _arguments -S \\\n";
    for (const TOptionRow& row : OptionTable()) {
      if (!(row.Commands & command.Bit)) continue;
      // The word "repeatable" in the help text decides this: the star tells zsh to go on offering
      // an option already given. Rewording such a help text changes the completion too.
      const bool repeatable = std::string(row.Help).find("repeatable") != std::string::npos;
      s += std::string("        '") + (repeatable ? "*" : "") + row.Name +
           (row.Kind == TValueKind::Switch ? "" : "=") + "[" + ZshEscape(OptionHelp(row)) + "]" +
           (row.Kind == TValueKind::Switch ? "" : ZshAction(row)) + "' \\\n";
    }
    // The star in the closing spec covers all plain arguments at once, so "export" offers files
    // for both its project and its output.
    const char* what = command.Positional == TValueKind::Folder ? "_files -/" : "_files";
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
