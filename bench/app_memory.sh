#!/usr/bin/env bash
# Resident memory of the whole app: started as a login item (no window, so
# no QML engine) and started normally (main window shown), each in a home of
# its own. Needs a display; runs one under Xvfb when DISPLAY is unset.
# Usage: bash bench/app_memory.sh [build folder]
set -euo pipefail
build=${1:-build}
app=$(realpath "$build/brimtile")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" bash "$0" "$@"
fi

rss() { awk '/VmRSS/ { printf "%.1f MB", $2 / 1024 }' "/proc/$1/status"; }

run() { # name, extra environment...
  local name=$1; shift
  local home="$scratch/$name"
  mkdir -p "$home/config" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
      QT_QPA_PLATFORM=xcb AVAHI_COMPAT_NOWARN=1 BRIMTILE_FIRST_PORT=$((41000 + RANDOM % 2000)) "$@" \
      "$app" >"$home/log" 2>&1 &
  local pid=$!
  sleep 4
  printf '%-34s %s\n' "$name:" "$(rss $pid)"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

run login-item-without-window BRIMTILE_LOGIN_START=1
run normal-start-with-window
