#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every program answers --help and --version without a display (the
# platform is forced to one that needs a display, so a program that made its
# application object first would abort), with the one version of the suite;
# a wrong command line is refused with exit 2 without a display as well;
# and the manual pages the build wrote read without a warning.
#
#   check_programs.sh <program folder> <manual page folder> <version>
set -eu
programs=$1
pages=$2
version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

for p in zorbel zorbel-cli scalder sortling; do
  [ -x "$programs/$p" ] || fail "$programs/$p is missing"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$programs/$p" --version) ||
    fail "$p --version exited with $?"
  [ "$(printf '%s\n' "$out" | head -n 1)" = "$p $version" ] || fail "$p --version: $out"
  printf '%s\n' "$out" | grep -q "GPL-3.0-or-later" || fail "$p --version names no licence"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$programs/$p" --help) ||
    fail "$p --help exited with $?"
  printf '%s\n' "$out" | grep -qi "usage" || fail "$p --help: $out"
  # A wrong command line is told without a display too: exit 2, the usage.
  for wrong in "--bogus" "-x" "a b c"; do
    status=0
    # shellcheck disable=SC2086
    err=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$programs/$p" $wrong 2>&1 >/dev/null) ||
      status=$?
    [ "$status" = 2 ] || fail "$p $wrong exited with $status: $err"
    printf "%s\n" "$err" | grep -qi -e "usage" -e "--help" || fail "$p $wrong: $err"
  done
done

if command -v groff >/dev/null; then
  for p in zorbel zorbel-cli scalder sortling; do
    page="$pages/$p.1.gz"
    [ -f "$page" ] || fail "$page is missing"
    # -ww: every warning; -z: no output but the warnings.
    warnings=$(gzip -dc "$page" | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>&1)
    [ -z "$warnings" ] || fail "$page: $warnings"
    gzip -dc "$page" | grep -q "zorbel $version" || fail "$page names another version"
  done
fi
echo "programs ok"
