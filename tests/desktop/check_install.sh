#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed tree: `cmake --install` into a fresh prefix (with a blank in
# its name) gives the program folder lib/zorbel with the configuration, the
# commands in bin as links into it, the desktop files, the metainfo and the
# shell completions in share; the linked
# zorbel-cli finds its configuration and makes the demo mosaic.
#
#   check_install.sh <build folder> <work folder>
set -eu
build=$1
work=$2
rm -rf "$work"
prefix="$work/pre fix"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }

program="$prefix/lib/zorbel"
for f in zorbel-cli masks/patterndefine.ini config/enhance/default.ehc config/enhance/default.amc \
         "PhotoLibs/Demo Colours/libcfg.cfg" "PhotoLibs/Demo Tiles/filelist.lst" demo/mainimage.jpg \
         zb8help.pdf toolhelp.txt toolkit/scalder.desktop toolkit/sortling.desktop \
         web/index.html web/viewer/openseadragon.min.js web/viewer/mosaic.js; do
  [ -f "$program/$f" ] || fail "missing $program/$f"
done
[ -d "$program/projects" ] || fail "missing $program/projects"
for p in zorbel zorbel-cli scalder sortling; do
  [ -e "$program/$p" ] || continue
  [ -L "$prefix/bin/$p" ] || fail "$prefix/bin/$p is not a link"
  [ "$(readlink "$prefix/bin/$p")" = "../lib/zorbel/$p" ] || fail "$prefix/bin/$p points elsewhere"
  [ -x "$prefix/bin/$p" ] || fail "$prefix/bin/$p does not lead to a program"
done
for f in applications/zorbel.desktop applications/scalder.desktop applications/sortling.desktop \
         mime/packages/zorbel.xml icons/hicolor/48x48/apps/zorbel.png \
         icons/hicolor/256x256/apps/sortling.png \
         icons/hicolor/32x32/mimetypes/application-x-zorbel-project.png \
         icons/hicolor/scalable/apps/zorbel.svg icons/hicolor/scalable/mimetypes/application-x-zorbel-project.svg \
         metainfo/example.zorbel.zorbel.metainfo.xml bash-completion/completions/zorbel-cli \
         zsh/vendor-completions/_zorbel-cli; do
  [ -f "$prefix/share/$f" ] || fail "missing $prefix/share/$f"
done
# No installed text file names the build folder's programs.
if grep -rl --binary-files=without-match "$build/bin" "$prefix" >/dev/null 2>&1; then
  fail "installed files name the build folder: $(grep -rl --binary-files=without-match "$build/bin" "$prefix")"
fi
# The toolkit launchers start the installed tools.
grep -qx "Exec=\"$program/scalder\"" "$program/toolkit/scalder.desktop" ||
  fail "toolkit/scalder.desktop: $(grep Exec "$program/toolkit/scalder.desktop")"
# Data files, not programs: Debian refuses executable files that are neither.
[ ! -x "$program/toolkit/sortling.desktop" ] || fail "toolkit launchers are executable"

# Run through the link in bin, from another folder, with a home of its own.
mkdir -p "$work/home"
cd "$work"
HOME="$work/home" XDG_DATA_HOME="" "$prefix/bin/zorbel-cli" demo "$work/demo" --seed 1 \
  >"$work/demo.log" 2>&1 || { cat "$work/demo.log"; fail "zorbel-cli demo"; }
grep -q "^Output: .*output.bmp$" "$work/demo.log" || { cat "$work/demo.log"; fail "no output.bmp"; }
out=$(sed -n 's/^Output: //p' "$work/demo.log" | head -n 1)
[ -s "$out" ] || fail "$out is missing"
case "$out" in "$work/demo/"*) ;; *) fail "demo written outside its folder: $out" ;; esac
# The installed viewer goes into a web mosaic of the demo.
project=$(sed -n 's/^Project: //p' "$work/demo.log")
"$prefix/bin/zorbel-cli" export "$project" --web "$work/web" >"$work/export.log" 2>&1 ||
  { cat "$work/export.log"; fail "zorbel-cli export --web"; }
for f in index.html cells.js mosaic.dzi viewer/openseadragon.min.js; do
  [ -f "$work/web/$f" ] || fail "web mosaic without $f"
done

# A library of the user's photos, listed by the installed zorbel-cli.
mkdir -p "$work/photos"
cp "$program/PhotoLibs/Demo Shapes/"00[1-5]_*.jpg "$work/photos/"
HOME="$work/home" XDG_DATA_HOME="" "$prefix/bin/zorbel-cli" library Mine "$work/photos" \
  >"$work/library.log" 2>&1 || { cat "$work/library.log"; fail "zorbel-cli library"; }
[ -f "$work/home/.local/share/zorbel/PhotoLibs/Mine/filelist.lst" ] || fail "library not in the user's data folder"
rm -rf "$work"
echo "installed tree ok"
