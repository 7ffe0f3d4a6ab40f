#!/usr/bin/env bash
# Installs what is missing, builds Brimtile and starts it.
# Usage: bash scripts/run-app.sh   (BUILD_DIR overrides the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-$PWD/build}
bash scripts/deps.sh
# Only the app is built; the folder's other options stay as they are, so that
# it still serves scripts/test.sh.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target brimtile
exec "$BUILD/brimtile" "$@"
