#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in their own build folder, and runs each for a
# bounded time from its seed corpus. Exits non-zero when a fuzzer finds a crash.
# Usage: bash scripts/fuzz.sh   (FUZZ_SECONDS, FUZZ_BUILD_DIR override the defaults)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
SECONDS_PER_TARGET=${FUZZ_SECONDS:-45}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMTILE_BUILD_FUZZERS=ON -DBRIMTILE_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target fuzz_httpparser

run() {
  local name=$1 seeds=$2 dict=$3
  # The fuzzer adds what it finds to a working copy, never to the seeds.
  local corpus="$BUILD/corpus/$name"
  mkdir -p "$corpus" "$BUILD/artifacts"
  cp -f "$seeds"/* "$corpus"/
  echo "fuzzing $name for ${SECONDS_PER_TARGET}s"
  local status=0
  "$BUILD/$name" -max_total_time="$SECONDS_PER_TARGET" -dict="$dict" -max_len=20000 \
    -artifact_prefix="$BUILD/artifacts/$name-" -print_final_stats=1 "$corpus" \
    >"$BUILD/$name.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$BUILD/$name.log"
    echo "fuzz: $name failed (exit $status); reproducer in $BUILD/artifacts/" >&2
    return "$status"
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$BUILD/$name.log" || true
}

run fuzz_httpparser tests/http/fuzz_corpus tests/http/fuzz_httpparser.dict
