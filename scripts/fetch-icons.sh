#!/usr/bin/env bash
# Brings the deck's icon set into resources/web/icons/material from the npm
# registry: the Material Symbols SVGs, outlined style, weight 400, without the
# "-fill" variants, and the set's licence file. Re-run it to update the set;
# the result is committed so that building needs no network.
#
#   scripts/fetch-icons.sh [version]      (default: the pinned version below)
set -euo pipefail

PACKAGE="@material-symbols/svg-400"
VERSION="${1:-0.48.2}"
STYLE="outlined"

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$root/resources/web/icons/material"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "$PACKAGE@$VERSION" >/dev/null)
tarball="$(ls "$work"/*.tgz)"
tar -xzf "$tarball" -C "$work"
src="$work/package/$STYLE"
[ -d "$src" ] || { echo "no $STYLE folder in $PACKAGE@$VERSION" >&2; exit 1; }

licence=""
for f in LICENSE LICENSE.txt LICENSE.md license; do
  if [ -f "$work/package/$f" ]; then licence="$work/package/$f"; break; fi
done
[ -n "$licence" ] || { echo "no licence file in $PACKAGE@$VERSION" >&2; exit 1; }

rm -rf "$dest"
mkdir -p "$dest"
find "$src" -maxdepth 1 -type f -name '*.svg' ! -name '*-fill.svg' -exec cp -t "$dest" {} +
cp "$licence" "$dest/LICENSE"

# Glyphs that the set has renamed since the names the app relies on were
# chosen: the app keeps the old name, drawn with the set's current glyph.
RENAMED=(
  "place:location_on"
  "card_giftcard:redeem"
  "phone:call"
  "smartphone:mobile"
)
for pair in "${RENAMED[@]}"; do
  old="${pair%%:*}" new="${pair#*:}"
  if [ ! -f "$dest/$old.svg" ]; then
    [ -f "$dest/$new.svg" ] || { echo "neither $old nor $new in $PACKAGE@$VERSION" >&2; exit 1; }
    cp "$dest/$new.svg" "$dest/$old.svg"
  fi
done
printf '%s@%s, style %s\n' "$PACKAGE" "$VERSION" "$STYLE" > "$dest/SOURCE"

count="$(find "$dest" -name '*.svg' | wc -l)"
echo "copied $count icons from $PACKAGE@$VERSION into ${dest#"$root"/}"
