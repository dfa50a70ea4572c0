#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the seed corpora of the fuzz targets from files the programs write:
# the demo project that `zorbel-cli demo` renders with the shipped
# configuration, and the tiny project each project target renders itself.
#   fuzz/make_seeds.sh PROGRAM_DIR FUZZ_BIN_DIR OUT_DIR
# PROGRAM_DIR is a normal build's bin/ (zorbel-cli and its configuration),
# FUZZ_BIN_DIR holds the fuzz programs, OUT_DIR receives one folder per target.
set -eu
bin=$(realpath "$1")
fuzzbin=$(realpath "$2")
out=$3
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/zorbel-cli" demo "$work/demo" --seed 1 > /dev/null 2>&1
# The project folder's name holds the time of the run: the seeds take a
# fixed one, so that a corpus does not gather copies under new names.
ln -s "$(dirname "$(find "$work/demo" -name project.ZB8 | head -n 1)")" "$work/demo-project"
project=$work/demo-project

seed() {  # seed TARGET FILE...
  local target=$1
  shift
  mkdir -p "$out/$target"
  for f in "$@"; do
    [ -f "$f" ] && cp "$f" "$out/$target/$(basename "$(dirname "$f")")-$(basename "$f")"
  done
  return 0
}

# The library folders' names hold spaces: the lists are arrays.
mapfile -t small_bmps < <(find "$bin/masks" -iname '*.bmp' -size -64k | sort | head -n 4)
mapfile -t jpegs < <(find "$bin/PhotoLibs" -iname '*.jpg' -size -64k | sort | head -n 4)
seed fuzz_bmp "${small_bmps[@]}"
seed fuzz_jpeg "$bin/demo/mainimage.jpg" "${jpegs[@]}"
seed fuzz_picture_files "${small_bmps[@]}" "${jpegs[@]}" "$bin/demo/mainimage.jpg"
seed fuzz_project_zb8 "$project/project.ZB8"
seed fuzz_project_ini "$project/project.ini"
seed fuzz_project_lys
seed fuzz_libinfo "$project/LibInfo.cls"
seed fuzz_lists "$project/imglist.lst" "$bin"/PhotoLibs/*/filelist.lst
seed fuzz_libcfg "$bin"/PhotoLibs/*/libcfg.cfg
seed fuzz_patterndefine "$bin/masks/patterndefine.ini"
seed fuzz_curves "$bin"/config/enhance/*

# The project targets add the files of their own tiny project, the picture
# targets pictures of the kinds the demo lacks.
for target in fuzz_project_zb8 fuzz_project_lys fuzz_project_ini fuzz_libinfo \
              fuzz_bmp fuzz_jpeg fuzz_picture_files; do
  if [ -x "$fuzzbin/$target" ]; then
    ZB_FUZZ_SEEDS="$out/$target" "$fuzzbin/$target" -runs=0 "$work/empty-corpus-$target" > /dev/null 2>&1 || true
  fi
done
for d in "$out"/*/; do
  echo "$(basename "$d"): $(ls "$d" | wc -l) seeds"
done
