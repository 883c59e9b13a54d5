#!/usr/bin/env bash
# stalled-server.sh KESTROVA
# The sound server freezes under a playing song (SIGSTOP: still there, and
# answering nothing, as a stuck PipeWire or a frozen PulseAudio) and stays
# frozen. The window says once that the output was lost, a click on another
# file still shows its title at once, and closing the window ends the program
# at once with status 0: nothing the program does waits for the server.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/listening-session.sh" "$1"
source "$here/../pulse-server.sh"
after_session() { pulse_cleanup; }

pulse_setup
start_pulse_server
start_x_server
no_alsa_device
start_program "$examples"

click $FIRST_FILE
sleep 0.5
asked=$(clock_ns)
click $PLAY
event_after PLAY "$asked" >/dev/null
sleep 1

frozen=$(clock_ns)
freeze_pulse_server
one_error_box "after the sound server froze"
# Timed by the program's own log of the STOP it made, not by the box's polling.
stopped=$(event_after STOP "$frozen")
stop_ms=$(((stopped - frozen) / 1000000))
[ "$stop_ms" -le 3000 ] || fail "the song was stopped ${stop_ms} ms after the server froze"

if [ $have_import = yes ]; then
    before=$(title_picture)
    clicked=$(wall_ns)
    click $SECOND_FILE
    title_ms=
    for _ in $(seq 100); do
        if [ "$(title_picture)" != "$before" ]; then
            title_ms=$((($(wall_ns) - clicked) / 1000000))
            break
        fi
        sleep 0.025
    done
    [ -n "$title_ms" ] && [ "$title_ms" -le 1000 ] ||
        fail "no new title within 1 s of clicking another file with the server frozen (${title_ms:-none})"
    title_said="the next title ${title_ms} ms after its click"
else
    click $SECOND_FILE
    title_said="the next title not checked (ImageMagick's import is missing)"
fi
sleep 0.5
[ -z "$(window_of エラー)" ] || fail "an error box after clicking another file"

close_and_wait_for_exit
[ "$program_status" -eq 0 ] || fail "exit status $program_status after closing, expected 0"
[ "$close_ms" -le 2000 ] || fail "the program took ${close_ms} ms to end after closing"
grep -q '^State:.*stopped' "/proc/$pulse_server_pid/status" ||
    fail "the sound server was no longer frozen at the end"
echo "PASS: one box, the song stopped ${stop_ms} ms after the server froze;" \
    "$title_said; the program ended ${close_ms} ms after closing, status 0"
