#!/usr/bin/env bash
# Installs what is missing, builds Brimtile and makes its Debian package,
# brimtile_<version>_<arch>.deb, in the build folder.
# Usage: bash scripts/package.sh   (BUILD_DIR overrides the build folder)
# Then: sudo apt install ./build/brimtile_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-$PWD/build}
bash scripts/deps.sh
# Only what the package holds is built; the folder's other options stay as
# they are, so that it still serves scripts/test.sh.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target brimtile brimtile_package_doc
(cd "$BUILD" && cpack -G DEB >/dev/null)
ls "$BUILD"/brimtile_*.deb
