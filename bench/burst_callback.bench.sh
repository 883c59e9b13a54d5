#!/usr/bin/env bash
# Bursts: the longest audio callback while a song plays that starts 1,000,
# 10,000 or 100,000 note-ons at one instant over fifteen channels, held 3 s
# (tests/e2e/burst-song.py writes them), set beside the period each callback
# must fit in: 512 frames, 11.6 ms. Each song is rendered offline in periods,
# ROUNDS times; the same song with every note-on handed to the synthesizer runs
# in the same rounds, to show what thinning a burst saves. Against the period
# stands the longest period once each is taken at the least it took in any
# round, which leaves out the time a virtual machine lends its cores away
# (see burst_callback_bench.cpp); each round's own longest is shown beside it.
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
    awk -v song="$work/burst-$n.mid" '$1 == song && $2 == "thinned" { print $3 }' "$raw/burst_callback.out" \
        >"$raw/burst_callback.$n.thinned"
    awk -v song="$work/burst-$n.mid" '$1 == song && $2 == "thinned" { print $5 }' "$raw/burst_callback.out" \
        >"$raw/burst_callback.$n.whole"
    read -r least least_whole < <(awk -v song="$work/burst-$n.mid" \
        '$1 == song && $2 == "least-thinned" { print $3, $5 }' "$raw/burst_callback.out")
    printf '  %6d note-ons: longest callback %s ms (each round: %s), every note-on handed over %s ms (each round: %s)\n' \
        "$n" "$least" "$(figure "$raw/burst_callback.$n.thinned" ms)" \
        "$least_whole" "$(figure "$raw/burst_callback.$n.whole" ms)"
    summary "longest audio callback, $(printf "%'d" "$n") note-ons at one instant" \
        "$least ms (each round: $(figure "$raw/burst_callback.$n.thinned" ms))" \
        "the period, $period ms (every note-on handed over: $least_whole ms)" \
        "$(ratio "$least" "$period")" \
        "every callback within the period" "$(at_most "$least" "$period")"
done
