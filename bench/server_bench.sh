#!/usr/bin/env bash
# Speed, fan-out, idle cost, memory and the latency of other requests while
# a volume tap hangs on the sound server, measured from outside the process. Run by hand; it prints figures to compare between
# versions and checks no target.
#
#   sudo apt-get install --no-install-recommends wrk      # once
#   cmake --build build --target brimtile brimtile-testdeck
#   bash bench/server_bench.sh [build folder]              # default: build
#
# BENCH_IDLE_SECONDS (default 60) shortens the two idle measurements;
# BENCH_WRK_SECONDS (default 10) the two wrk runs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-${BUILD_DIR:-$PWD/build}}
for tool in wrk curl python3; do
  command -v "$tool" >/dev/null || { echo "server_bench: $tool is missing" >&2; exit 1; }
done
for exe in brimtile brimtile-testdeck; do
  [ -x "$BUILD/$exe" ] || { echo "server_bench: build $BUILD/$exe first" >&2; exit 1; }
done
exec python3 bench/server_bench.py --app "$BUILD/brimtile" --deck "$BUILD/brimtile-testdeck" --web "$PWD/resources/web"
