#!/usr/bin/env bash
# output-lost.sh KESTROVA
# The sound server dies under a playing song and comes back: the program says
# once that the output was lost and goes idle; PLAY while no server runs says
# it cannot open one; once the server is back on the same socket, PLAY is
# heard again. The program is never restarted.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/listening-session.sh" "$1"
source "$here/../pulse-server.sh"
after_session() { pulse_cleanup; }

# Records the monitor into $1 while PLAY is clicked and for $2 seconds after;
# sets heard to the milliseconds from the moment the program carried out that
# PLAY to the first sound, or -1.
play_and_listen() {
    start_recording "$1"
    local asked
    asked=$(clock_ns)
    click $PLAY
    sleep "$2"
    stop_recording
    recorded_actions "$asked" PLAY
    heard=$(levels onset "${action_at[0]}")
}

pulse_setup
start_pulse_server
start_x_server
no_alsa_device
start_program "$examples"

click $FIRST_FILE
sleep 0.5
play_and_listen "$x_work/before.raw" 2
before=$heard
[ "$before" -ge 0 ] || fail "nothing heard before the server went away"

kill_pulse_server
one_error_box "after the sound server went away"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended with its sound server"

# PLAY with no server: a box, and no playing state (the PLAY below would do nothing).
click $PLAY
one_error_box "after PLAY with no sound server"

start_pulse_server
play_and_listen "$x_work/after.raw" 4
after=$heard
[ "$after" -ge 0 ] && [ "$after" -le 2000 ] ||
    fail "PLAY after the server came back: first sound after ${after} ms"
[ -z "$(window_of エラー)" ] || fail "an error box after the server came back"

close_and_wait_for_exit
[ "$program_status" -eq 0 ] || fail "exit status $program_status after closing, expected 0"
echo "PASS: one box when the server went, one for PLAY without it," \
    "sound ${after} ms after PLAY once it was back, exit 0"
