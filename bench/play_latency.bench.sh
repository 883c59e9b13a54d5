#!/usr/bin/env bash
# PLAY to the first sound (handed to the output, and heard on the output's
# monitor) beside FluidSynth's own command-line player playing the same files,
# on a private PulseAudio server with a null sink: RUNS runs of
# bench/play_latency_bench with the machine otherwise idle, then RUNS with a busy
# loop holding one core. Each run is a fresh process, as the program's first PLAY
# is; the medians and 95th percentiles are taken over the runs.
# Goal: PLAY to the first audible buffer, median at most 15 ms, p95 at most 25 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
source tests/e2e/pulse-server.sh
require_tools "the baseline player" fluidsynth
build_release play_latency_bench

busy=
trap '[ -n "$busy" ] && kill "$busy"; pulse_cleanup' EXIT
pulse_setup
start_pulse_server

for load in idle busy; do
    [ $load = busy ] && { sh -c 'while :; do :; done' & busy=$!; }
    out=$raw/play_latency.$load.txt
    : >"$out"
    for run in $(seq "${RUNS:-20}"); do
        REPETITIONS=1 "$release/bench/play_latency_bench" "$@" >>"$out" ||
            echo "note: run $run with the machine $load failed" >&2
    done
    [ -n "$busy" ] && kill "$busy" && busy=
    # One file of values for each song and moment: handed, heard, fluidsynth.
    rm -f "$raw/play_latency.$load".*.{handed,heard,fluidsynth}
    awk -v to="$raw/play_latency.$load" '
        /^[^ ].*\.mid:/ { song = substr($1, 1, length($1) - 1) }
        match($0, /[0-9.]+ ms/) { value = substr($0, RSTART, RLENGTH - 3) }
        /first PLAY: first audible buffer/ { print value >(to "." song ".handed") }
        /first PLAY: first sound on the sink/ { print value >(to "." song ".heard") }
        /fluidsynth CLI: start to sound/ { print value >(to "." song ".fluidsynth") }' "$out"
done

p95() { spread "$1" | awk '{ printf "%.1f", $3 }'; }
echo "first PLAY, ${RUNS:-20} fresh processes each, median (min..max) and p95, in ms:"
for load in idle busy; do
    for handed in "$raw/play_latency.$load".*.handed; do
        base=${handed%.handed}
        song=${base#"$raw/play_latency.$load."}
        ours=$(median "$handed")
        heard=$(median "$base.heard")
        theirs=$(median "$base.fluidsynth")
        echo "  $song, one core $load: to PulseAudio $(figure "$handed" ms), p95 $(p95 "$handed");" \
            "heard $(figure "$base.heard" ms); fluidsynth CLI heard $(figure "$base.fluidsynth" ms)"
        met=$(at_most "$ours" 15)
        [ $load = busy ] && [ "$(at_most "$(p95 "$handed")" 25)" = no ] && met=no
        summary "PLAY to first sound, $song, other core $load" \
            "$(figure "$handed" ms), p95 $(p95 "$handed"); heard $(printf %.1f "$heard") ms" \
            "$(figure "$base.fluidsynth" ms) (fluidsynth CLI, heard)" "$(ratio "$heard" "$theirs")" \
            "median ≤ 15 ms$([ $load = busy ] && echo ', p95 ≤ 25 ms')" "$met"
    done
done
