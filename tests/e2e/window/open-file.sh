#!/usr/bin/env bash
# open-file.sh KESTROVA
# Run it under tests/e2e/with-pulse-null-sink.sh, which provides the audio
# server and KESTROVA_SINK. First the answers that need no window, with no
# display at all. Then, beside a private X server and a session bus of its own,
# starts the real program on a song and listens for it without a click; starts
# it again on another song, in another folder and named .kar, which the running
# window must take over the bus: the second start ends at once with status 0, no
# second window appears, and the first plays the other song and names it to the
# desktop.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/listening-session.sh" "$1"
source "$here/session-bus.sh"

# --help, --version and a mistake: answered before any display or sound server is asked for.
answer() { # STATUS ARGUMENT...
    local want=$1 got=0
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u PULSE_SERVER \
        "$kestrova" "$@" >"$x_work/out" 2>"$x_work/err" || got=$?
    [ "$got" = "$want" ] || fail "kestrova $* exited $got, not $want: $(cat "$x_work/err")"
}
answer 0 --help
grep -q '^usage: kestrova \[--help | --version\] \[PATH\]$' "$x_work/out" ||
    fail "--help printed: $(cat "$x_work/out")"
[ ! -s "$x_work/err" ] || fail "--help wrote to standard error: $(cat "$x_work/err")"
answer 0 --version
[ "$(cat "$x_work/out")" = "kestrova 1.00" ] || fail "--version printed: $(cat "$x_work/out")"
for mistake in "--play" "one.mid two.mid"; do
    # shellcheck disable=SC2086 # two words are two paths
    answer 2 $mistake
    [ ! -s "$x_work/out" ] || fail "kestrova $mistake wrote to standard output"
    [ "$(wc -l <"$x_work/err")" = 1 ] || fail "kestrova $mistake said: $(cat "$x_work/err")"
done

after_session() { stop_session_bus; }
start_x_server
start_session_bus

windows() { xdotool search --onlyvisible --name '^Kestrova$' 2>/dev/null | wc -l; }

# The other song: in a folder whose name needs escaping in a URI, and named so
# that the file list would not show it.
other_folder="$x_work/other songs"
mkdir "$other_folder"
other="$other_folder/ode.kar"
cp "$examples/ode-to-joy.mid" "$other"

start_recording
asked=$(clock_ns)
# Started elsewhere: the lists and the loader must take the song's own folder.
(cd "$x_work" && exec "$kestrova" "$examples/frogs.mid") >"$x_work/program.log" 2>&1 &
program_pid=$!
main=$(wait_for_window Kestrova 30) || fail "the window did not appear"
wait_for_bus_name
played=$(event_after PLAY "$asked")
sleep 3
metadata=$(get $player Metadata)
grep -q "'xesam:title': <'かえるのうた'>" <<<"$metadata" ||
    fail "the first song's title is not shown: $metadata"
grep -q "'xesam:url': <'file://$examples/frogs.mid'>" <<<"$metadata" ||
    fail "the first song is not the one chosen: $metadata"

# The second start hands its song over and ends.
started=$(wall_ns)
second=0
(cd / && exec timeout 20 "$kestrova" "$other") >"$x_work/second.log" 2>&1 || second=$?
second_ms=$((($(wall_ns) - started) / 1000000))
[ "$second" = 0 ] || fail "the second start exited $second: $(cat "$x_work/second.log")"
[ "$second_ms" -le 2000 ] || fail "the second start took ${second_ms} ms to hand its song over"
stopped=$(event_after STOP "$played")
replayed=$(event_after PLAY "$stopped")
sleep 3
[ "$(windows)" = 1 ] || fail "$(windows) windows titled Kestrova, expected 1"
status=$(get $player PlaybackStatus)
[ "$status" = "(<'Playing'>,)" ] || fail "PlaybackStatus is $status after the hand-over"
metadata=$(get $player Metadata)
grep -q "'xesam:url': <'file://$x_work/other%20songs/ode.kar'>" <<<"$metadata" ||
    fail "the desktop is not told of the other song: $metadata"
end_ns=$(clock_ns)
stop_recording

first_at=$(at_ms "$played")
stop_at=$(at_ms "$stopped")
second_at=$(at_ms "$replayed")
onset=$(levels onset "$first_at")
[ "$onset" -ge 0 ] && [ "$onset" -le 1000 ] || fail "first sound ${onset} ms after the first song's PLAY"
again=$(levels onset "$second_at")
[ "$again" -ge 0 ] && [ "$again" -le 1000 ] || fail "first sound ${again} ms after the other song's PLAY"
loud=$(levels rms "$((second_at + again))" "$(at_ms "$end_ns")")
at_least "$loud" -40 || fail "the other song plays at only $loud dBFS"

close_and_wait_for_exit
[ "$program_status" -eq 0 ] || fail "exit status $program_status after closing, expected 0"

# A file manager opening three songs at once: three starts within a moment, none of which
# finds a window yet. One window comes up and plays; the other two end with status 0.
export XDG_RUNTIME_DIR="$x_work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
for song in one two three; do
    cp "$examples/twinkle.mid" "$x_work/$song.mid"
    (cd / && exec "$kestrova" "$x_work/$song.mid") >"$x_work/$song.log" 2>&1 &
    pids+=($!)
done
main=$(wait_for_window Kestrova 30) || fail "no window appeared for three songs opened at once"
ended=0 running=()
for _ in $(seq 100); do
    ended=0 running=()
    for pid in "${pids[@]}"; do
        if kill -0 "$pid" 2>/dev/null; then running+=("$pid"); else ended=$((ended + 1)); fi
    done
    [ "$ended" -lt 2 ] || break
    sleep 0.1
done
sleep 1
at_once=$(windows)
[ "$at_once" = 1 ] || fail "$at_once windows titled Kestrova for three songs opened at once"
[ "${#running[@]}" = 1 ] || fail "${#running[@]} of the three starts still run, expected the window's alone"
for pid in "${pids[@]}"; do
    [ "$pid" = "${running[0]}" ] && continue
    status=0
    wait "$pid" || status=$?
    [ "$status" = 0 ] || fail "a start of the three exited $status"
done
wait_for_bus_name
status=$(get $player PlaybackStatus)
[ "$status" = "(<'Playing'>,)" ] || fail "PlaybackStatus is $status for three songs opened at once"
program_pid=${running[0]}
close_and_wait_for_exit
[ "$program_status" -eq 0 ] || fail "the window of three songs exited $program_status, expected 0"

echo "PASS: --help, --version 0 and mistakes 2 without a display; the song sounded ${onset} ms" \
    "after its PLAY without a click; a second start handed the other over in ${second_ms} ms" \
    "and exited 0; one window, which stopped ($((second_at - stop_at)) ms before PLAY) and played" \
    "it ${again} ms after its PLAY at $loud dBFS; exit 0; three songs opened at once gave one" \
    "window, playing (recording's time line slipped ${recording_slip} ms)"
