#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu entries and the toolkit launchers pass desktop-file-validate, and
# the project file type gives project.ZB8 and x.zb8 the same type. Skipped
# (77) when desktop-file-validate is not installed.
#
#   check_desktop_files.sh <source desktop folder> <build program folder> <work folder>
set -eu
src=$1
program=$2
work=$3
command -v desktop-file-validate >/dev/null 2>&1 || { echo "desktop-file-validate not found"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
for f in "$src"/zorbel.desktop "$src"/scalder.desktop "$src"/sortling.desktop \
         "$program"/toolkit/scalder.desktop "$program"/toolkit/sortling.desktop; do
  out=$(desktop-file-validate "$f" 2>&1) || fail "$f: $out"
  [ -z "$out" ] || fail "$f: $out"
done
grep -q '^MimeType=application/x-zorbel-project;$' "$src/zorbel.desktop" || fail "zorbel.desktop takes no projects"

if command -v update-mime-database >/dev/null 2>&1; then
  rm -rf "$work"
  mkdir -p "$work/mime/packages"
  cp "$src/zorbel-mime.xml" "$work/mime/packages/zorbel.xml"
  update-mime-database "$work/mime" || fail "update-mime-database refused zorbel-mime.xml"
  grep -q '^50:application/x-zorbel-project:\*\.zb8$' "$work/mime/globs2" ||
    fail "globs2: $(grep zorbel "$work/mime/globs2")"
  if command -v gio >/dev/null 2>&1; then
    # Empty files have a type of their own: give them some bytes.
    printf 'ZB\001\002\003' >"$work/project.ZB8"
    printf 'ZB\001\002\003' >"$work/other.zb8"
    for f in project.ZB8 other.zb8; do
      type=$(XDG_DATA_HOME="$work" XDG_DATA_DIRS="$work:/usr/share" gio info -a standard::content-type "$work/$f" |
             sed -n 's/^ *standard::content-type: //p')
      [ "$type" = "application/x-zorbel-project" ] || fail "$f is $type"
    done
  fi
else
  echo "update-mime-database not found: the file type is not checked"
fi
rm -rf "$work"
echo "desktop files ok"
