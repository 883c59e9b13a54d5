#!/usr/bin/env bash
# with-audio.sh KESTROVA
# Run it under tests/e2e/with-pulse-null-sink.sh, which provides the audio
# server and KESTROVA_SINK. Uses the real program as a person would: waits for
# its window, clicks a song in examples/, PLAY, drags the volume bar to its
# left end, STOP, PLAY again and closes the window, while the sink's monitor
# is recorded; then checks what was heard and when.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/listening-session.sh" "$1"

# Where the bar's thumb is at 96 DPI (twips / 15), relative to the window.
VOLUME_THUMB_Y=256

start_x_server
start_program "$examples"
size=$(window_size "$main")
[ "$size" = 403x273 ] || fail "window size $size, expected 403x273"

# A click on the first song shows its title.
[ $have_import = yes ] && empty_title=$(title_picture)
click $FIRST_FILE
sleep 0.5
if [ $have_import = yes ]; then
    [ "$(title_picture)" != "$empty_title" ] || fail "no title shown after clicking a song"
else
    echo "note: ImageMagick's import is missing, the title is not checked"
fi

# Record the monitor. Each action is timed by the program's own log of when it
# carried it out; once recorded, those moments become milliseconds of the recording.
start_recording

sleep 0.5
asked=$(clock_ns)
click $PLAY
sleep 3
xdotool mousemove --window "$main" 336 $VOLUME_THUMB_Y mousedown 1 sleep 0.1 \
    mousemove --window "$main" 310 $VOLUME_THUMB_Y sleep 0.05 \
    mousemove --window "$main" 250 $VOLUME_THUMB_Y sleep 0.05 mouseup 1
sleep 2
click $STOP
sleep 1
click $PLAY
sleep 3
stop_recording

recorded_actions "$asked" PLAY VOLUME STOP PLAY
read -r played_at volume_at stopped_at replayed_at <<<"${action_at[*]}"

# Generous limits, though timed from the program's own handling of each click:
# a busy machine delays the music system too; how fast sound follows PLAY is
# measured by the benchmarks.
onset=$(levels onset "$played_at")
[ "$onset" -ge 0 ] && [ "$onset" -le 1000 ] || fail "first sound ${onset} ms after PLAY"
read -r loud quiet < <(levels_around "$volume_at")
at_least "$loud - $quiet" 12 ||
    fail "the volume bar's left end took the level from $loud to $quiet dBFS"
tail=$(levels silence "$stopped_at" "$replayed_at")
[ "$tail" -le 800 ] || fail "sound went on ${tail} ms after STOP"
again=$(levels onset "$replayed_at")
[ "$again" -ge 0 ] && [ "$again" -le 1000 ] || fail "first sound ${again} ms after the second PLAY (${onset} ms after the first)"
# The second PLAY starts the song from its start, 20 dB quieter than the first.
first=$(levels rms $((played_at + onset)) $((played_at + onset + 2000)))
second=$(levels rms $((replayed_at + again)) $((replayed_at + again + 2000)))
python3 -c "import sys; sys.exit(not (16 <= $first - $second <= 24))" ||
    fail "the same music at -2000 measured $second dBFS against $first dBFS at 0"
# Where the replay's first 1.5 s are found in the first 2.8 s of the first
# PLAY: at its start, not where STOP left the song.
found_at=$(levels where-in $((played_at + onset)) 2800 $((replayed_at + again)) 1500)
[ "$found_at" -ge -100 ] && [ "$found_at" -le 150 ] ||
    fail "the second PLAY sounds like the song ${found_at} ms in, not its beginning"

close_and_wait_for_exit
[ "$program_status" -eq 0 ] || fail "exit status $program_status after closing, expected 0"
echo "PASS: sound ${onset} ms after PLAY, ${loud} -> ${quiet} dBFS at the left end," \
    "silent ${tail} ms after STOP, sound again ${again} ms after PLAY ($first -> $second dBFS)" \
    "from ${found_at} ms into the song, exit 0 (recording's time line slipped ${recording_slip} ms)"
