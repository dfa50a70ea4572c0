#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The AppStream metainfo: valid for appstreamcli, its release the version of
# the build, each screenshot a picture of docs/screenshots with the size the
# metainfo states, each launchable a menu entry of desktop/, and the icon it
# names drawn as SVG beside the PNG sizes.
#   check_metainfo.sh METAINFO SOURCE_ROOT VERSION ICON_FOLDER
set -eu
metainfo=$1
root=$2
version=$3
icons=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v appstreamcli >/dev/null || { echo "appstreamcli is not installed (appstream): skipped"; exit 77; }
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\">" "$metainfo" ||
  fail "no release $version with a date"
count=0
for line in $(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">[^<]*/screenshots/\([^<]*\)</image>.*|\1x\2:\3|p' "$metainfo"); do
  size=${line%%:*}
  file=$root/docs/screenshots/${line#*:}
  [ -f "$file" ] || fail "$file is missing"
  actual=$(identify -format "%wx%h" "$file" 2>/dev/null || file "$file" | sed -n 's/.* \([0-9]*\) x \([0-9]*\).*/\1x\2/p')
  [ "$actual" = "$size" ] || fail "$file is $actual, the metainfo says $size"
  count=$((count + 1))
done
[ "$count" -ge 1 ] || fail "no screenshots"
for entry in $(sed -n 's|.*<launchable type="desktop-id">\([^<]*\)</launchable>.*|\1|p' "$metainfo"); do
  [ -f "$root/desktop/$entry" ] || fail "the launchable $entry is not a menu entry of desktop/"
done
for name in zorbel scalder sortling; do
  svg=$icons/scalable/apps/$name.svg
  [ -s "$svg" ] || fail "$svg is missing"
  grep -q 'viewBox="0 0 256 256"' "$svg" || fail "$svg is not the 256 x 256 plan"
done
echo "metainfo ok ($count screenshots)"
