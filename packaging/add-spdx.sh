#!/bin/sh
# Puts the licence line "SPDX-License-Identifier: GPL-3.0-or-later" at the
# top of every source file that lacks one, in the comment style of its kind:
# C++ sources and headers (.cpp, .h, .h.in), CMake files (CMakeLists.txt,
# .cmake), shell scripts (.sh, and scripts without a suffix that start with a
# shell line) and manual page sources (.1.in). A first line "#!" stays first.
#
#   packaging/add-spdx.sh            every file git tracks
#   packaging/add-spdx.sh FILE...    only these files
set -eu
cd "$(dirname "$0")/.."
tag="SPDX-License-Identifier: GPL-3.0-or-later"

comment_for() {
  case "$1" in
    *.cpp | *.h | *.h.in) echo "// $tag" ;;
    *CMakeLists.txt | *.cmake | *.sh) echo "# $tag" ;;
    *.1.in) echo ".\\\" $tag" ;;
    *)
      # Shell scripts without a suffix, such as .ci/run.
      case "$(head -n 1 "$1")" in
        "#!/bin/sh"* | "#!/usr/bin/env bash"* | "#!/bin/bash"*) echo "# $tag" ;;
      esac ;;
  esac
}

if [ "$#" -eq 0 ]; then
  set -- $(git ls-files | grep -v ' ')
fi
changed=0
for file in "$@"; do
  [ -f "$file" ] || continue
  line=$(comment_for "$file")
  [ -n "$line" ] || continue
  head -n 3 "$file" | grep -q "SPDX-License-Identifier:" && continue
  tmp="$file.spdx.$$"
  if head -n 1 "$file" | grep -q '^#!'; then
    { head -n 1 "$file"; printf '%s\n' "$line"; tail -n +2 "$file"; } >"$tmp"
  else
    { printf '%s\n' "$line"; cat "$file"; } >"$tmp"
  fi
  # The file keeps its mode (scripts stay executable).
  cat "$tmp" >"$file"
  rm -f "$tmp"
  changed=$((changed + 1))
done
echo "SPDX line added to $changed file(s)"
