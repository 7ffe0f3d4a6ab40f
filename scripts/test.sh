#!/usr/bin/env bash
# Installs what is missing, builds Brimtile and runs every test suite. Every
# test must run: one that cannot run here (a program, a package or a
# permission missing) fails, and so does the run when any test is skipped.
# Ends with "tests: N passed, N failed, N skipped" from ctest's own report.
# Usage: bash scripts/test.sh [ctest options, e.g. -L gnome]
#        (BUILD_DIR overrides the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
# Absolute, so that ctest's report lands in it whatever folder BUILD_DIR names.
BUILD=$(realpath -m -- "${BUILD_DIR:-$ROOT/build}")
T0=$SECONDS
log() { printf '[test %4ss] %s\n' "$((SECONDS - T0))" "$*"; }

bash scripts/deps.sh
log "packages ready"

# Browser tests need playwright-core (no browser download: Debian's chromium is used).
if [ -f tests/web/package.json ] && [ ! -f tests/web/node_modules/playwright-core/package.json ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
log "npm ready"

export QT_QPA_PLATFORM=offscreen AVAHI_COMPAT_NOWARN=1
# The tests read it: a test that cannot run here fails instead of skipping.
export BRIMTILE_TESTS_MUST_RUN=1
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d); chmod 700 "$XDG_RUNTIME_DIR"; export XDG_RUNTIME_DIR
fi

jobs=$(nproc)
# The options are given every time: whatever configured this folder before
# (scripts/run-app.sh, a hand-made configure), ctest runs what is built here.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRIMTILE_BUILD_TESTS=ON -DBRIMTILE_BUILD_FUZZERS=OFF >/dev/null
cmake --build "$BUILD" -j"$jobs"
log "built"

if [ -x scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh
  log "fuzzing done"
fi

# A test that fails once has failed: nothing is run again.
report=$BUILD/ctest-report.xml
rm -f "$report"
status=0
ctest --test-dir "$BUILD" --output-on-failure -j"$jobs" --timeout 300 --output-junit "$report" "$@" || status=$?
log "tests done"
summary=0
python3 scripts/test-summary.py "$report" || summary=$?
if [ "$status" -ne 0 ]; then exit "$status"; fi
exit "$summary"
