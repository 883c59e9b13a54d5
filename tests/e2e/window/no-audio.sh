#!/usr/bin/env bash
# no-audio.sh KESTROVA
# With no audio server to reach and no ALSA device, the program tells the user
# twice (the sound module's warning, then the window's error), never shows its
# window and ends with status 1.
set -euo pipefail
kestrova=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
source "$here/x-session.sh"

program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    stop_x_server
}
trap cleanup EXIT

start_x_server
# An ALSA configuration that defines no device at all.
printf '' >"$x_work/asound.conf"
export ALSA_CONFIG_PATH=$x_work/asound.conf
export PULSE_SERVER=unix:/nonexistent
export XDG_RUNTIME_DIR=$x_work
export LANG=C.UTF-8

"$kestrova" >"$x_work/program.log" 2>&1 &
program_pid=$!

fail() {
    echo "FAIL: $*" >&2
    cat "$x_work/program.log" >&2
    exit 1
}

# Polls until the program ends, failing if its main window (403 x 273 at
# 96 DPI, titled Kestrova like the first box) is ever mapped.
no_main_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Kestrova$' 2>/dev/null); do
        [ "$(window_size "$id")" != 403x273 ] || fail "the main window was shown"
    done
}

warning=$(wait_for_window Kestrova) || fail "no warning box"
no_main_window
press_in "$warning" Return

error=$(wait_for_window エラー) || fail "no error box after the warning"
no_main_window
press_in "$error" Return

for _ in $(seq 200); do
    kill -0 "$program_pid" 2>/dev/null || break
    no_main_window
    sleep 0.05
done
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
echo "PASS: two messages, no window, exit status 1"
