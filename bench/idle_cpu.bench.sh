#!/usr/bin/env bash
# Idle: the program's window open and nothing played, beside `fluidsynth -a
# pulseaudio -is` idle on the same private PulseAudio server. For each, ROUNDS
# spells of 10 s: the share of one core it used (utime + stime of
# /proc/PID/stat), and whether its PulseAudio stream was running, corked or
# absent. Goal: under 0.5 % of a core, no running stream.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
source tests/e2e/pulse-server.sh
source tests/e2e/window/x-session.sh
require_tools "the baseline player" fluidsynth
build_release kestrova

soundfont=${KESTROVA_SOUNDFONT:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    stop_x_server
    pulse_cleanup
}
trap cleanup EXIT

# Fields 14 and 15 of stat, counted after the command name, which may hold spaces.
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# running, corked or absent: the state of PID's streams, running if any runs.
stream_state() {
    LC_ALL=C pactl list sink-inputs | awk -v pid="$1" '
        /Corked:/ { corked = $2 }
        /application.process.id = / {
            gsub(/"/, "", $3)
            if ($3 == pid) state = corked == "no" ? "running" : (state ? state : "corked")
        }
        END { print state ? state : "absent" }'
}

# ROUNDS spells of 10 s of $pid into $raw/idle.NAME, then ends it.
measure_idle() {
    local name=$1 hz before after
    hz=$(getconf CLK_TCK)
    : >"$raw/idle.$name"
    : >"$raw/idle.$name.streams"
    for _ in $(seq "${ROUNDS:-3}"); do
        before=$(cpu_ticks "$pid")
        sleep 10
        after=$(cpu_ticks "$pid")
        awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { print 100 * t / hz / 10 }' \
            >>"$raw/idle.$name"
        stream_state "$pid" >>"$raw/idle.$name.streams"
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

pulse_setup
start_pulse_server
start_x_server

(cd examples && exec "../$release/kestrova") >"$raw/idle.kestrova.log" 2>&1 &
pid=$!
wait_for_window Kestrova 30 >/dev/null || { cat "$raw/idle.kestrova.log"; exit 1; }
sleep 3 # past what start-up leaves behind
measure_idle kestrova

fluidsynth -a pulseaudio -is -o shell.port=$((20000 + RANDOM % 20000)) "$soundfont" \
    </dev/null >"$raw/idle.fluidsynth.log" 2>&1 &
pid=$!
sleep 3 # the SoundFont loaded
measure_idle fluidsynth

ours=$(median "$raw/idle.kestrova")
theirs=$(median "$raw/idle.fluidsynth")
streams() { sort -u "$raw/idle.$1.streams" | paste -sd/; }
echo "idle for ${ROUNDS:-3} x 10 s, % of one core, median (min..max), and the PulseAudio stream:"
echo "  kestrova, window open     $(figure "$raw/idle.kestrova" % 2), stream $(streams kestrova)"
echo "  fluidsynth -a pulseaudio -is  $(figure "$raw/idle.fluidsynth" % 2), stream $(streams fluidsynth)"
echo "  goal: under 0.5 % of a core, no running stream"
summary "idle CPU, window open" "$(figure "$raw/idle.kestrova" % 2)" \
    "$(figure "$raw/idle.fluidsynth" % 2) (fluidsynth -is)" "$(ratio "$ours" "$theirs")" \
    "< 0.5 % of a core" "$(awk -v v="$ours" 'BEGIN { print (v < 0.5 ? "yes" : "no") }')"
summary "idle PulseAudio stream" "$(streams kestrova)" "$(streams fluidsynth)" "—" \
    "none running" "$(grep -q running "$raw/idle.kestrova.streams" && echo no || echo yes)"
