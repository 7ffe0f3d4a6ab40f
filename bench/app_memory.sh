#!/usr/bin/env bash
# The memory of the whole app, each case in a home of its own, on a
# private session bus where bench/tray_host.py plays the desktop panel (so
# the app finds a tray, as on a desktop):
#   login-item-without-window   started as a login item: tray only, no
#                               window, so no QML engine
#   normal-start-with-window    started normally: the main window shown
#   opened-from-the-tray-...    started as a login item, then the panel's
#                               click opens the main window and a second one
#                               closes it: memory at rest, with the window
#                               open, and a minute after it closed (the app
#                               drops a window closed that long)
# Needs a display; runs one under Xvfb when DISPLAY is unset.
# Usage: bash bench/app_memory.sh [build folder]
# Another case is one more `run <name> [VARIABLE=value...]` line at the end.
set -euo pipefail
build=${1:-build}
app=$(realpath "$build/brimtile")
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" bash "$0" "$@"
fi
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# The private session bus and the panel on it.
dbus-daemon --session --nofork --print-address=3 3>"$scratch/bus" 2>"$scratch/bus.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$scratch/bus" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$scratch/bus")
export DBUS_SESSION_BUS_ADDRESS
/usr/bin/python3 "$here/tray_host.py" >"$scratch/tray" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q ready "$scratch/tray" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$scratch/tray" || { echo "the tray host did not start:" >&2; cat "$scratch/tray" >&2; exit 1; }

# What the process holds, from /proc/<pid>/smaps_rollup:
#   anonymous  its own memory (heap and other private pages): what the
#              system gets back only when the process frees it
#   PSS        resident memory with each shared page split among the
#              processes that map it
#   RSS        every resident page, the program's and libraries' files
#              included: those are the kernel's page cache, shared and read
#              back when dropped, so a smaller RSS alone gives nothing back
rss() {
  awk '/^Rss:/ { rss = $2 } /^Pss:/ { pss = $2 } /^Anonymous:/ { anon = $2 }
       END { printf "anonymous %.1f MB, PSS %.1f MB, RSS %.1f MB", anon / 1024, pss / 1024, rss / 1024 }' \
    "/proc/$1/smaps_rollup"
}
# How many windows of the process are on screen (with xdotool), so that a
# line says what it measured.
shown() {
  command -v xdotool >/dev/null || return 0
  printf ' (%s windows shown)' "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l)"
}

# Starts the app as case name, with the extra environment given; sets pid.
start() { # name, extra environment...
  local name=$1; shift
  local home="$scratch/$name"
  mkdir -p "$home/config" "$home/data" "$home/runtime"
  chmod 700 "$home/runtime"
  env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
      QT_QPA_PLATFORM=xcb AVAHI_COMPAT_NOWARN=1 BRIMTILE_FIRST_PORT=$((41000 + RANDOM % 2000)) "$@" \
      "$app" >"$home/log" 2>&1 &
  pid=$!
  sleep 4
}
# Prints a line for the case; sets anon to the anonymous kB, for the goal.
measure() {
  anon=$(awk '/^Anonymous:/ { print $2 }' "/proc/$pid/smaps_rollup")
  printf "%-34s %s%s\n" "$1:" "$(rss $pid)" "$(shown $pid)"
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; }

run() { # name, extra environment...
  start "$@"
  measure "$1"
  stop
}

# The panel's click on the app's tray item (StatusNotifierItem Activate):
# the item the app registered with the panel, a bus name with or without
# its object path.
click_tray() {
  local item service path=/StatusNotifierItem
  item=$(gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
           --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
         grep -o "'[^']*'" | tail -n1 | tr -d "'")
  service=${item%%/*}
  [ "$service" != "$item" ] && path=/${item#*/}
  gdbus call --session --dest "$service" --object-path "$path" \
    --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
}
# Waits until the app shows that many windows (at most 20 s).
wait_shown() {
  for _ in $(seq 100); do
    [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -eq "$1" ] && return 0
    sleep 0.2
  done
}

run login-item-without-window BRIMTILE_LOGIN_START=1
run normal-start-with-window

start opened-from-the-tray BRIMTILE_LOGIN_START=1
measure "login start, at rest"
rest=$anon
click_tray; wait_shown 1; sleep 3
measure "window opened from the tray"
click_tray; wait_shown 0
sleep "${BRIMTILE_CLOSED_WAIT:-65}"
measure "a minute after closing it"
stop
# The goal: a minute after closing, within 10 MB of anonymous memory of the
# login start that never opened the window.
awk -v rest="$rest" -v closed="$anon" 'BEGIN {
  d = (closed - rest) / 1024
  printf "anonymous memory a minute after closing, over the login start: %+.1f MB (goal: at most 10 MB) %s\n",
         d, d <= 10 ? "met" : "MISSED" }'
