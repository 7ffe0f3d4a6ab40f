#!/usr/bin/env bash
# Run inside a private session bus (dbus-run-session) with DISPLAY set:
# starts the accessibility bus, then the app with a home of its own, and
# runs a screen reader's script against its window (atspi_tree.py or
# atspi_fill.py from this folder, with the arguments that follow it).
# Usage: screen-reader-tree.sh <brimtile executable> <scratch folder> <first port> <script> [<argument>...]
set -u
app=$1 root=$2 port=$3 script=$4
shift 4
mkdir -p "$root"/home "$root"/config "$root"/data "$root"/cache "$root"/runtime
chmod 700 "$root"/runtime
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data XDG_CACHE_HOME=$root/cache \
XDG_RUNTIME_DIR=$root/runtime QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
BRIMTILE_FIRST_PORT=$port AVAHI_COMPAT_NOWARN=1 "$app" >"$root"/app.log 2>&1 &
brimtile=$!
/usr/bin/python3 "$(dirname "$0")/$script" Brimtile "$@"
status=$?
kill "$brimtile" "$bus" 2>/dev/null
wait "$brimtile" 2>/dev/null
exit $status
