#!/usr/bin/env bash
# Installs what is missing, builds Brimtile and starts it.
# Usage: bash scripts/run-app.sh   (BUILD_DIR overrides the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-$PWD/build}
bash scripts/deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMTILE_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target brimtile
exec "$BUILD/brimtile" "$@"
