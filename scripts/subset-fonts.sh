#!/bin/sh
# Remakes the deck's fonts in resources/web/fonts from their npm packages: Inter (variable,
# weights 400 to 700) for the text and Nunito semibold for the big numbers, each cut down to
# the Latin letters, digits and marks the deck's Portuguese texts use, as WOFF2.
# Needs npm, Debian's python3-fonttools and python3-brotli. Not part of the build: the results
# are kept in git with their licences; run this only to change the fonts or the characters.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/resources/web/fonts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
npm pack --silent @fontsource-variable/inter@5.3.0 @fontsource/nunito@5.3.0 >/dev/null
for f in *.tgz; do mkdir "${f%.tgz}" && tar xzf "$f" -C "${f%.tgz}"; done
chars="U+0020-007E,U+00A0-00FF,U+0131,U+0152-0153,U+02C6,U+02DA,U+02DC,U+2013-2014,U+2018-201A,U+201C-201E,U+2022,U+2026,U+2039-203A,U+20AC,U+2191,U+2193,U+2212"
subset() {
  /usr/bin/python3 -m fontTools.subset "$1" --unicodes="$chars" \
    --layout-features='kern,liga,calt,tnum,ccmp,locl,mark,mkmk' \
    --no-hinting --desubroutinize --flavor=woff2 --output-file="$2"
}
mkdir -p "$out"
subset fontsource-variable-inter-5.3.0/package/files/inter-latin-wght-normal.woff2 inter-full.woff2
/usr/bin/python3 -m fontTools.varLib.instancer inter-full.woff2 wght=400:700 -o "$out/inter.woff2" >/dev/null
subset fontsource-nunito-5.3.0/package/files/nunito-latin-600-normal.woff2 "$out/nunito-600.woff2"
cp fontsource-variable-inter-5.3.0/package/LICENSE "$out/Inter-OFL.txt"
cp fontsource-nunito-5.3.0/package/LICENSE "$out/Nunito-OFL.txt"
ls -l "$out"
