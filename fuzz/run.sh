#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang-14 (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in build-fuzz/, makes their seed corpora and
# runs each target for SECONDS, one after the other with one worker.
#   fuzz/run.sh [SECONDS] [TARGET...]      (default 600 seconds, every target)
# Corpora grow in build-fuzz/corpus/TARGET, crashing inputs land in
# build-fuzz/crashes/TARGET/, logs in build-fuzz/logs/TARGET.log. The seeds
# need the normal build's programs in build/bin (built here when missing).
# Exits 1 when a target found a crash, leak, timeout or out-of-memory, 0
# otherwise. ZB_FUZZ_RSS_LIMIT_MB sets the memory limit (2048 unless set).
set -euo pipefail
# Read whole before it runs, so that editing the script during a long run
# cannot change what the run does.
{
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

launcher=()
if command -v ccache > /dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZB_BUILD_FUZZ=ON -DZB_BUILD_GUI=OFF -DZB_BUILD_TESTS=OFF -DZB_BUILD_BENCH=OFF "${launcher[@]}" > /dev/null
cmake --build build-fuzz -j2 --target "${targets[@]}"

if [ ! -x build/bin/zorbel-cli ] || [ ! -f build/bin/masks/patterndefine.ini ]; then
  # An existing build keeps its configuration.
  if [ -f build/CMakeCache.txt ]; then
    cmake -S . -B build > /dev/null
  else
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" > /dev/null
  fi
  cmake --build build -j2 --target zorbel-cli shipped_config
fi
fuzz/make_seeds.sh build/bin build-fuzz/fuzz build-fuzz/seeds

mkdir -p build-fuzz/logs
failed=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  cp -n build-fuzz/seeds/"$t"/* "build-fuzz/corpus/$t/" 2> /dev/null || true
  echo "== $t: $seconds s"
  status=0
  before=$(ls "build-fuzz/crashes/$t" | wc -l)
  "build-fuzz/fuzz/$t" "build-fuzz/corpus/$t" -max_total_time="$seconds" \
    -rss_limit_mb="${ZB_FUZZ_RSS_LIMIT_MB:-2048}" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crashes/$t/" > "build-fuzz/logs/$t.log" 2>&1 || status=$?
  grep -E 'INITED|DONE' "build-fuzz/logs/$t.log" | sed 's/^/   /' || true
  grep -E "stat::number_of_executed_units" "build-fuzz/logs/$t.log" | sed 's/^/   /' || true
  found=$(($(ls "build-fuzz/crashes/$t" | wc -l) - before))
  echo "   exit $status, new findings: $found"
  if [ "$status" -ne 0 ] || [ "$found" -gt 0 ]; then
    grep -E "^SUMMARY|ERROR: libFuzzer|Test unit written" "build-fuzz/logs/$t.log" | sed 's/^/   /' || true
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Findings in: ${failed[*]} (inputs in build-fuzz/crashes/, logs in build-fuzz/logs/)"
  exit 1
fi
echo "No findings."
exit 0
}
