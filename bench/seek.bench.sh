#!/usr/bin/env bash
# Seek: what a seek costs at the same 1,000 random places of the corpus's densest
# song and of a generated hour of a million events (bench/seek_bench.cpp): the
# chase worked out on the calling thread plus the first block after the fade,
# which sends it on the audio thread; beside FluidSynth's own player, whose seek
# is carried out in the next block it renders (fluid_player_seek and that block).
# Also the chase index's memory beside the song's own.
# Goal: the audio thread's part, the first block, within 2 ms at the median.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
build_release seek_bench

csv=$raw/seek.csv
"$release/bench/seek_bench" --benchmark_format=csv >"$csv" 2>/dev/null

awk -F, '
    NR == 1 { for (i = 1; i <= NF; ++i) { h = $i; gsub(/"/, "", h); column[h] = i } next }
    {
        name = $1; gsub(/"|\/iterations:[0-9]+|\/manual_time/, "", name)
        split(name, part, "/")
        for (c in column) value[part[1], part[2], c] = $column[c]
        songs[part[2]] = 1
    }
    END {
        for (song in songs) {
            k = "KestrovaSeek"; f = "FluidPlayerSeek"
            ours = value[k, song, "median_us"] / 1000; theirs = value[f, song, "median_us"] / 1000
            block = value[k, song, "block_median_us"] / 1000
            label = sprintf("%s, %d events", song, value[k, song, "events"])
            printf "%s: seek %.3f ms (chase %.3f ms on the calling thread, first block %.3f ms; p95 %.3f ms),", \
                label, ours, value[k, song, "chase_median_us"] / 1000, block, value[k, song, "p95_us"] / 1000
            printf " fluid_player_seek %.3f ms (p95 %.3f ms); index %.0f KiB beside the song'"'"'s %.0f KiB\n", \
                theirs, value[f, song, "p95_us"] / 1000, value[k, song, "index_KiB"], value[k, song, "song_KiB"]
            printf "@summary\tseek, chase + first block after it, %s\t%.3f ms (p95 %.3f; chase %.3f, first block %.3f, longest block while notes are struck %.3f)\t%.3f ms (p95 %.3f) (fluid_player_seek + next block)\t%.2f\tfirst block ≤ 2 ms at the median\t%s\n", \
                label, ours, value[k, song, "p95_us"] / 1000, value[k, song, "chase_median_us"] / 1000, block, \
                value[k, song, "longest_block_median_us"] / 1000, theirs, value[f, song, "p95_us"] / 1000, \
                (theirs > 0 ? ours / theirs : 0), (block <= 2 ? "yes" : "no")
            printf "@summary\tchase index memory, %s\t%.0f KiB\t%.0f KiB (the song'"'"'s events in memory)\t%.2f\t—\t—\n", \
                label, value[k, song, "index_KiB"], value[k, song, "song_KiB"], \
                value[k, song, "index_KiB"] / value[k, song, "song_KiB"]
        }
    }' "$csv"
