#!/usr/bin/env bash
# ReadMidiInfo beside its baseline (one read() and one memmem() of the same file), in
# one run: a 64 MiB file whose title lies at the end of the first MiB, as far as the
# reader looks, and a typical 50 KB file.
# Prints the medians of the repetitions and the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
bin=$release/bench/read_midi_info_bench
build_release read_midi_info_bench

csv=$raw/read_midi_info.csv
"$bin" --benchmark_repetitions="${REPETITIONS:-9}" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv >"$csv" 2>/dev/null

awk -F, '
    $1 ~ /_median"$/ {
        name = $1; gsub(/"|\/min_warmup_time:[0-9.]*|\/real_time_median/, "", name)
        time[name] = $3; unit[name] = $5; rate[name] = $6 / 1e6
    }
    END {
        printf "%-22s %12s %12s\n", "median", "time", "MB/s"
        split("ReadMidiInfo/64MiB ReadAndMemmem/64MiB ReadMidiInfo/50KB ReadAndMemmem/50KB", names, " ")
        for (i = 1; i <= 4; ++i) {
            n = names[i]
            printf "%-22s %9.2f %-2s %12.0f\n", n, time[n], unit[n], rate[n]
        }
        large = rate["ReadMidiInfo/64MiB"] / rate["ReadAndMemmem/64MiB"]
        printf "64 MiB, title at the end of its first MiB: ReadMidiInfo at %.2f of the baseline (goal: at least 0.80)\n", large
        small = time["ReadMidiInfo/50KB"]
        printf "50 KB file: one call takes %.2f us (goal: under 50 us); the baseline %.2f us\n",
            small, time["ReadAndMemmem/50KB"]
        printf "@summary\tReadMidiInfo, 64 MiB, title at the end of the first MiB\t%.0f MB/s\t%.0f MB/s (read + memmem)" \
            "\t%.2f\tratio ≥ 0.80\t%s\n", rate["ReadMidiInfo/64MiB"], rate["ReadAndMemmem/64MiB"],
            large, (large >= 0.8 ? "yes" : "no")
        printf "@summary\tReadMidiInfo, 50 KB file\t%.2f us\t%.2f us (read + memmem)\t%.2f" \
            "\t< 50 us\t%s\n", small, time["ReadAndMemmem/50KB"],
            small / time["ReadAndMemmem/50KB"], (small < 50 ? "yes" : "no")
    }' "$csv"
