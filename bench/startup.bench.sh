#!/usr/bin/env bash
# Start-up: from spawning the process until the X server maps its window, the
# program beside the same window over a music system that does nothing and
# without the bus (bench/same_controls_window.cpp), taken in turn on a private X
# server and PulseAudio server. bench/time-to-map.py says why a MapNotify
# watcher times "mapped". Goal: ratio at most 1.15. Beside them, as before, an
# empty Qt window of the same size (bench/bare_window.cpp).
#
# More windows, in the same rounds, show where the difference goes: the empty
# window with one line of text in it (the fonts any window with words pays for),
# the empty window linked to the synthesizer's libraries, loaded before main,
# and the same-controls window linked to them too: what the program saves by
# loading them only once its window is up, on the thread that makes its
# synthesizer, and trying the output in a copy of itself meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
source tests/e2e/pulse-server.sh
source tests/e2e/window/x-session.sh
build_release kestrova same_controls_window same_controls_window_synth_libs bare_window \
    bare_window_synth_libs

trap 'stop_x_server; pulse_cleanup' EXIT
pulse_setup
start_pulse_server
start_x_server

times=$raw/startup.times
# The same platform plugin for all, whatever the caller's environment says.
QT_QPA_PLATFORM=xcb python3 bench/time-to-map.py "${RUNS:-15}" examples \
    "kestrova=$release/kestrova" "controls=$release/bench/same_controls_window" \
    "controlslibs=$release/bench/same_controls_window_synth_libs" \
    "bare=$release/bench/bare_window 403 273" \
    "text=$release/bench/bare_window 403 273 twinkle.mid" \
    "libs=$release/bench/bare_window_synth_libs 403 273" >"$times"
for name in kestrova controls controlslibs bare text libs; do
    awk -v name=$name '$1 == name { print $2 }' "$times" >"$raw/startup.$name"
done
sizes=$(awk '{ print $3 }' "$times" | sort -u | tr '\n' ' ')
[ "$sizes" = "403x273 " ] || echo "note: the windows were not all 403x273: $sizes"

ours=$(median "$raw/startup.kestrova")
bare=$(median "$raw/startup.bare")
echo "process start to window mapped, $(wc -l <"$raw/startup.bare") runs each, median (min..max):"
echo "  kestrova                                         $(figure "$raw/startup.kestrova" ms)"
echo "  the same window, no sound, no bus                $(figure "$raw/startup.controls" ms)"
echo "  the same window loading the synthesizer's libs   $(figure "$raw/startup.controlslibs" ms)"
echo "  empty window                                     $(figure "$raw/startup.bare" ms)"
echo "  empty window with one line of text               $(figure "$raw/startup.text" ms)"
echo "  empty window loading the synthesizer's libraries $(figure "$raw/startup.libs" ms)"
r=$(ratio "$ours" "$(median "$raw/startup.controls")")
echo "  ratio to the same window $r (goal: at most 1.15)"
summary "start-up to window mapped" "$(figure "$raw/startup.kestrova" ms)" \
    "$(figure "$raw/startup.controls" ms) (the same window, no sound, no bus)" "$r" "ratio ≤ 1.15" \
    "$(at_most "$r" 1.15)"
summary "start-up to window mapped, against the same window loading the synthesizer's libraries" \
    "$(figure "$raw/startup.kestrova" ms)" \
    "$(figure "$raw/startup.controlslibs" ms) (the same window, no sound, no bus, the libraries linked)" \
    "$(ratio "$ours" "$(median "$raw/startup.controlslibs")")" "—" "—"
summary "start-up to window mapped, against an empty window" "$(figure "$raw/startup.kestrova" ms)" \
    "$(figure "$raw/startup.bare" ms) (empty Qt window)" "$(ratio "$ours" "$bare")" "—" "—"
summary "start-up to window mapped, against a window with text" "$(figure "$raw/startup.kestrova" ms)" \
    "$(figure "$raw/startup.text" ms) (empty Qt window, one label)" \
    "$(ratio "$ours" "$(median "$raw/startup.text")")" "—" "—"
summary "start-up of an empty window loading the synthesizer's libraries" \
    "$(figure "$raw/startup.libs" ms)" "$(figure "$raw/startup.bare" ms) (empty Qt window)" \
    "$(ratio "$(median "$raw/startup.libs")" "$bare")" "—" "—"
