#!/usr/bin/env bash
# burst.sh KESTROVA
# Run it under tests/e2e/with-pulse-null-sink.sh. A song as dense as the
# densest "black MIDI" files: an organ note held throughout, and 20,000
# note-ons at one instant over the fifteen other channels, held 3 s
# (tests/e2e/burst-song.py). PLAY: the sound on the sink's monitor has no gap
# from the organ's start until the burst ends, and no error box appears:
# the output keeps up, and the window does not take the burst for a lost output.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/listening-session.sh" "$1"

songs=$x_work/songs
mkdir "$songs"
python3 "$here/../burst-song.py" 20000 "$songs/burst.mid" --at 1 --held 3

start_x_server
start_program "$songs"
click $FIRST_FILE
sleep 0.5

start_recording
asked=$(clock_ns)
click $PLAY
sleep 6
stop_recording
[ -z "$(window_of エラー)" ] || fail "an error box while the burst played"
recorded_actions "$asked" PLAY
played_at=${action_at[0]}

heard=$(levels onset "$played_at")
[ "$heard" -ge 0 ] || fail "nothing heard after PLAY"
start=$((played_at + heard))
# The organ alone, then the burst from 1 s to 4 s. Its notes may take the
# organ's voice, so what follows their release is no concern here.
gap=$(levels longest-gap $((start + 100)) $((start + 4000)))
burst=$(levels rms $((start + 1100)) $((start + 3900)))
organ=$(levels rms $((start + 100)) $((start + 900)))
at_least "$burst" "$organ" || fail "the burst ($burst dBFS) was no louder than the organ alone ($organ dBFS)"
# A callback that stalls on the whole burst leaves a gap of well over a second
# (1.8 to 1.9 s when every note-on reached the synthesizer). A virtual machine
# that schedules late drops short stretches of any low-latency stream: a plain
# tone from paplay at 23 ms of latency lost up to 92 ms there, this song with
# ten notes up to 106 ms. The limit sits between the two; the benchmark times
# each callback against the period.
at_least 500 "$gap" || fail "a gap of $gap ms in the sound while the burst played"

close_and_wait_for_exit
[ "$program_status" -eq 0 ] || fail "exit status $program_status after closing, expected 0"
echo "PASS: 20,000 note-ons at one instant: longest gap ${gap} ms from the first sound to" \
    "the burst's end, organ ${organ} dBFS then burst ${burst} dBFS, no box, exit 0"
