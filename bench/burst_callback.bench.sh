#!/usr/bin/env bash
# Bursts: the longest audio callback while a song plays that starts 1,000,
# 10,000 or 100,000 note-ons at one instant over fifteen channels, held 3 s
# (tests/e2e/burst-song.py writes them), set beside the period each callback
# must fit in: 512 frames, 11.6 ms. Each song is rendered offline in periods,
# ROUNDS times; the same song with every note-on handed to the synthesizer runs
# in the same rounds, to show what thinning a burst saves.
# Goal: every callback within the period, at all three sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
build_release burst_callback_bench

work=$(mktemp -d /tmp/kestrova-burst.XXXXXX)
trap 'rm -rf "$work"' EXIT
sizes=(1000 10000 100000)
songs=()
for n in "${sizes[@]}"; do
    python3 tests/e2e/burst-song.py "$n" "$work/burst-$n.mid"
    songs+=("$work/burst-$n.mid")
done

"$release/bench/burst_callback_bench" --rounds "${ROUNDS:-5}" "${songs[@]}" | tee "$raw/burst_callback.out"
period=$(awk '/^period/ { print $5 }' "$raw/burst_callback.out")
for n in "${sizes[@]}"; do
    awk -v song="$work/burst-$n.mid" '$1 == song { print $3 }' "$raw/burst_callback.out" \
        >"$raw/burst_callback.$n.thinned"
    awk -v song="$work/burst-$n.mid" '$1 == song { print $5 }' "$raw/burst_callback.out" \
        >"$raw/burst_callback.$n.whole"
    longest=$(sort -g "$raw/burst_callback.$n.thinned" | tail -n 1)
    printf '  %6d note-ons: longest callback %s, every note-on handed over %s\n' "$n" \
        "$(figure "$raw/burst_callback.$n.thinned" ms)" "$(figure "$raw/burst_callback.$n.whole" ms)"
    summary "longest audio callback, $(printf "%'d" "$n") note-ons at one instant" \
        "$(figure "$raw/burst_callback.$n.thinned" ms)" \
        "the period, $period ms (every note-on handed over: $(figure "$raw/burst_callback.$n.whole" ms))" \
        "$(ratio "$(median "$raw/burst_callback.$n.thinned")" "$period")" \
        "every callback within the period" "$(at_most "$longest" "$period")"
done
