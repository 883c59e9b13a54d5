#!/usr/bin/env bash
# media-controls.sh KESTROVA
# Run it under tests/e2e/with-pulse-null-sink.sh, which provides the audio
# server and KESTROVA_SINK. Starts a session bus of its own beside the private
# X server, runs the real program in examples/ on it, clicks the first song
# and then drives the program as the desktop's media keys and player widget
# do, over the bus: Play, a lower Volume, Stop and Quit, while the sink's
# monitor is recorded; then checks what was heard and what the bus reported.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/listening-session.sh" "$1"
source "$here/session-bus.sh"

monitor_pid=
after_session() {
    [ -n "$monitor_pid" ] && kill "$monitor_pid" 2>/dev/null || true
    stop_session_bus
}

start_x_server
start_session_bus
start_program "$examples"
wait_for_bus_name
[ "$(get org.mpris.MediaPlayer2 Identity)" = "(<'Kestrova'>,)" ] ||
    fail "Identity is $(get org.mpris.MediaPlayer2 Identity)"
# What the program tells the desktop of its own accord.
gdbus monitor --session --dest $name >"$x_work/signals" 2>&1 &
monitor_pid=$!
sleep 1

# Where the first song is at 96 DPI (twips / 15), relative to the window.
xdotool mousemove --window "$main" 240 17 click 1
sleep 0.5
metadata=$(get $player Metadata)
grep -q "'xesam:title': <'かえるのうた'>" <<<"$metadata" ||
    fail "the first song's title is not in the metadata: $metadata"
grep -q "'xesam:url': <'file://$examples/frogs.mid'>" <<<"$metadata" ||
    fail "the first song's URL is not in the metadata: $metadata"

# Record the monitor. Each action is timed by the program's own log of when it
# carried it out; once recorded, those moments become milliseconds of the recording.
start_recording

sleep 0.5
asked=$(clock_ns)
call $player.Play >/dev/null
sleep 3
status=$(get $player PlaybackStatus)
[ "$status" = "(<'Playing'>,)" ] || fail "PlaybackStatus is $status after Play"
# Where the song stands, within its length, for the panel's position bar.
position=$(get $player Position | sed -n 's/.*int64 \([0-9]*\).*/\1/p')
length=$(get $player Metadata | sed -n "s/.*'mpris:length': <int64 \([0-9]*\)>.*/\1/p")
[ -n "$length" ] && [ -n "$position" ] && [ "$position" -gt 0 ] && [ "$position" -le "$length" ] ||
    fail "Position ${position:-none} of length ${length:-none} after Play"
set_property $player Volume "<0.1>" >/dev/null
sleep 2
volume=$(get $player Volume)
python3 -c "import sys; sys.exit(not abs(float('$volume'.strip('(<>,)')) - 0.1) < 1e-6)" ||
    fail "Volume reads $volume after setting 0.1"
call $player.Stop >/dev/null
sleep 1.5
status=$(get $player PlaybackStatus)
[ "$status" = "(<'Stopped'>,)" ] || fail "PlaybackStatus is $status after Stop"
kill "$monitor_pid"
wait "$monitor_pid" 2>/dev/null || true
monitor_pid=
for change in "'PlaybackStatus': <'Playing'>" "'PlaybackStatus': <'Stopped'>" "'Volume': <0.1" \
    "'xesam:title': <'かえるのうた'>"; do
    grep -q "PropertiesChanged ('$player', {.*$change" "$x_work/signals" ||
        fail "no PropertiesChanged with $change: $(cat "$x_work/signals")"
done
end_ns=$(clock_ns)
stop_recording

recorded_actions "$asked" PLAY VOLUME STOP
read -r played_at volume_at stopped_at <<<"${action_at[*]}"
end_at=$(at_ms "$end_ns")

onset=$(levels onset "$played_at")
[ "$onset" -ge 0 ] && [ "$onset" -le 1000 ] || fail "first sound ${onset} ms after Play"
read -r loud quiet < <(levels_around "$volume_at")
at_least "$loud - $quiet" 12 ||
    fail "Volume 0.1 took the level from $loud to $quiet dBFS"
tail=$(levels silence "$stopped_at" "$end_at")
[ "$tail" -le 1000 ] || fail "sound went on ${tail} ms after Stop"

# Quit closes the window as its close button does, and the program ends well.
call org.mpris.MediaPlayer2.Quit >/dev/null
wait_for_exit
[ "$program_status" -eq 0 ] || fail "exit status $program_status after Quit, expected 0"
echo "PASS: sound ${onset} ms after Play, at ${position} us of ${length} 3 s later, ${loud} -> ${quiet} dBFS at Volume 0.1," \
    "silent ${tail} ms after Stop, exit 0 after Quit (recording's time line slipped ${recording_slip} ms)"
