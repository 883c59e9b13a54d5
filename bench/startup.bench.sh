#!/usr/bin/env bash
# Start-up: from spawning the process until the X server maps its window, the
# program beside an empty Qt window of the same size (bench/bare_window.cpp),
# taken in turn on a private X server and PulseAudio server. bench/time-to-map.py
# says why a MapNotify watcher times "mapped". Goal: ratio at most 1.3.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
source tests/e2e/pulse-server.sh
source tests/e2e/window/x-session.sh
build_release kestrova bare_window

trap 'stop_x_server; pulse_cleanup' EXIT
pulse_setup
start_pulse_server
start_x_server

times=$raw/startup.times
# The same platform plugin for both, whatever the caller's environment says.
QT_QPA_PLATFORM=xcb python3 bench/time-to-map.py "${RUNS:-15}" examples \
    "kestrova=$release/kestrova" "bare=$release/bench/bare_window 403 273" >"$times"
awk '$1 == "kestrova" { print $2 }' "$times" >"$raw/startup.kestrova"
awk '$1 == "bare" { print $2 }' "$times" >"$raw/startup.bare"
sizes=$(awk '{ print $3 }' "$times" | sort -u | tr '\n' ' ')
[ "$sizes" = "403x273 " ] || echo "note: the windows were not all 403x273: $sizes"

ours=$(median "$raw/startup.kestrova")
bare=$(median "$raw/startup.bare")
echo "process start to window mapped, $(wc -l <"$raw/startup.bare") runs each, median (min..max):"
echo "  kestrova      $(figure "$raw/startup.kestrova" ms)"
echo "  empty window  $(figure "$raw/startup.bare" ms)"
r=$(ratio "$ours" "$bare")
echo "  ratio $r (goal: at most 1.3)"
summary "start-up to window mapped" "$(figure "$raw/startup.kestrova" ms)" \
    "$(figure "$raw/startup.bare" ms) (empty Qt window)" "$r" "ratio ≤ 1.3" "$(at_most "$r" 1.3)"
