#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the desktop sees
# a valid entry whose program and icon are there, and that the program's
# resources sit where it looks for them.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

entry=$prefix/share/applications/brimtile.desktop
desktop-file-validate "$entry"
exec_name=$(sed -n 's/^Exec=//p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
test -x "$prefix/bin/$exec_name" || { echo "no program $exec_name"; exit 1; }
test -s "$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg" || { echo "no icon $icon_name"; exit 1; }
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg"
for f in web/index.html claude-code.jq pt-BR.lproj/Localizable.json en.lproj/Localizable.json tray/brimtile-tray-symbolic.svg tray/brimtile-tray-awake-symbolic.svg; do
  test -s "$prefix/share/brimtile/$f" || { echo "missing resource $f"; exit 1; }
done
# The tray icons, by the names the tray item gives, in the hicolor theme.
for name in brimtile-tray-symbolic brimtile-tray-awake-symbolic; do
  grep -q '<svg' "$prefix/share/icons/hicolor/symbolic/apps/$name.svg" || { echo "no tray icon $name"; exit 1; }
done
test ! -e "$prefix/share/brimtile/linux" || { echo "the desktop entry's folder was installed as a resource"; exit 1; }
echo "installed tree is complete"
