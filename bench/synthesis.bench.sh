#!/usr/bin/env bash
# Synthesis: the first 60 s of a dense song (bench/first-seconds.py cuts it) into a
# WAV file by kestrova-render, beside `fluidsynth -F` and timidity with the same
# SoundFont, taken in turn, RUNS times each: CPU seconds (user + system) and peak
# resident memory, from getrusage() of the finished child.
# Goals against fluidsynth: CPU ratio at most 1.0, peak memory ratio at most 0.5.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
source tests/e2e/require-tools.sh
require_tools "the baseline players" fluidsynth timidity
build_release kestrova-render

soundfont=${KESTROVA_SOUNDFONT:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
work=$(mktemp -d /tmp/kestrova-synthesis.XXXXXX)
trap 'rm -rf "$work"' EXIT
song=$work/first60.mid
python3 bench/first-seconds.py tests/corpus/dense_bartok_concerto_cc0.mid 60 "$song"
echo "soundfont $soundfont" >"$work/timidity.cfg"

# NAME COMMAND...: appends "CPU-SECONDS PEAK-MIB" to $raw/synthesis.NAME.
usage() {
    local name=$1
    shift
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{r.ru_utime + r.ru_stime:.3f} {r.ru_maxrss / 1024:.1f}")' "$@" >>"$raw/synthesis.$name"
}

for name in kestrova fluidsynth timidity; do : >"$raw/synthesis.$name"; done
for _ in $(seq "${RUNS:-5}"); do
    usage kestrova "$release/kestrova-render" "$song" "$work/kestrova.wav"
    usage fluidsynth fluidsynth -ni -F "$work/fluidsynth.wav" -r 44100 "$soundfont" "$song"
    usage timidity timidity -c "$work/timidity.cfg" -Ow -s 44100 -o "$work/timidity.wav" "$song"
done

column() { awk -v c="$2" '{ print $c }' "$raw/synthesis.$1" >"$raw/synthesis.$1.$3"; }
for name in kestrova fluidsynth timidity; do
    column "$name" 1 cpu
    column "$name" 2 rss
done
echo "the first 60 s of dense_bartok_concerto_cc0.mid, ${RUNS:-5} runs each," \
    "median (min..max); seconds of audio written:"
for name in kestrova fluidsynth timidity; do
    printf '  %-10s CPU %-22s peak memory %-24s audio %s s\n' "$name" \
        "$(figure "$raw/synthesis.$name.cpu" s 2)" "$(figure "$raw/synthesis.$name.rss" MiB)" \
        "$(soxi -D "$work/$name.wav" 2>/dev/null | xargs printf %.1f)"
done
for peer in fluidsynth timidity; do
    cpu=$(ratio "$(median "$raw/synthesis.kestrova.cpu")" "$(median "$raw/synthesis.$peer.cpu")")
    rss=$(ratio "$(median "$raw/synthesis.kestrova.rss")" "$(median "$raw/synthesis.$peer.rss")")
    echo "  against $peer: CPU ratio $cpu, peak memory ratio $rss"
    if [ $peer = fluidsynth ]; then
        goals=("ratio ≤ 1.0" "$(at_most "$cpu" 1.0)" "ratio ≤ 0.5" "$(at_most "$rss" 0.5)")
    else
        goals=("—" "—" "—" "—")
    fi
    summary "synthesis CPU, 60 s dense song" "$(figure "$raw/synthesis.kestrova.cpu" s 2)" \
        "$(figure "$raw/synthesis.$peer.cpu" s 2) ($peer)" "$cpu" "${goals[0]}" "${goals[1]}"
    summary "synthesis peak memory" "$(figure "$raw/synthesis.kestrova.rss" MiB)" \
        "$(figure "$raw/synthesis.$peer.rss" MiB) ($peer)" "$rss" "${goals[2]}" "${goals[3]}"
done
