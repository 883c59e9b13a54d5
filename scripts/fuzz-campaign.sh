#!/bin/sh
# Runs every fuzz target of the sanitize tree for a long while, keeps what
# widened coverage in the target's grown folder beside its source, and prints
# one line of figures per target. Findings (crash-, timeout-, leak-, oom-
# files) are left in the campaign's folder and named at the end.
#
#   scripts/fuzz-campaign.sh [SECONDS] [TARGETS AT ONCE] [TARGET...]   (default 1800, 2, all)
#
# Keep the machine otherwise as it is: a fuzzer stopped for a while (SIGSTOP)
# takes the pause for a slow input, and reports a timeout that is none.
# Run it from the source folder after `cmake --build --preset sanitize`.
set -eu

if [ "${1:-}" = --one ]; then
    seconds=$2
    line=$3
    set --
else
    seconds=${1:-1800}
    at_once=${2:-2}
    shift $(($# < 2 ? $# : 2))
fi
build=${KESTROVA_SANITIZE_TREE:-build-sanitize}
out=${KESTROVA_CAMPAIGN_DIR:-$build/fuzz-campaign}
shared=${KESTROVA_SHARED_CORPUS_DIR:-../shared/corpus}
mkdir -p "$out"

# target | longest input | grown folder | further read-only seed folders
targets="read_midi_info_bytes_fuzz|4096|tests/fuzz/read_midi_info_grown|tests/fuzz/read_midi_info_seeds
read_midi_info_file_fuzz|4096|tests/fuzz/read_midi_info_grown|tests/fuzz/read_midi_info_seeds
smf_reader_fuzz|8388608|tests/sound/fuzz/smf_reader_grown|tests/corpus $( [ -d "$shared" ] && echo "$shared")
file_uri_fuzz|16384|tests/main_window/opening/fuzz/file_uri_fuzz_grown|
command_line_fuzz|16384|tests/main_window/opening/fuzz/command_line_fuzz_grown|"

run_one() {
    IFS='|' read -r name max_len grown seeds <<LINE
$1
LINE
    work="$out/$name"
    rm -rf "$work"
    mkdir -p "$work/corpus"
    # shellcheck disable=SC2086 # the seed folders are a list
    nice -n 19 "$build/tests/$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$grown" $seeds \
        >"$work/log" 2>&1 || true
    # Inputs that widened coverage beyond what the grown folder already reaches.
    "$build/tests/$name" -merge=1 -max_len="$max_len" -timeout=10 "$grown" "$work/corpus" \
        >"$work/merge.log" 2>&1 || true
}

if [ $# -gt 0 ]; then
    targets=$(echo "$targets" | grep -E "^($(echo "$@" | tr ' ' '|'))\|")
fi

if [ -n "${line:-}" ]; then
    run_one "$line"
    exit
fi

echo "$targets" | tr '\n' '\0' | xargs -0 -P "$at_once" -I{} sh "$0" --one "$seconds" {}

printf '%-27s %12s %9s %6s %6s %7s  %s\n' target executions exec/s cov ft kept findings
echo "$targets" | while IFS='|' read -r name max_len grown seeds; do
    work="$out/$name"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" | tail -n 1)
    cov=$(echo "$done_line" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$done_line" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    kept=$(sed -n 's/.*MERGE-OUTER: \([0-9]*\) new files.*/\1/p' "$work/merge.log")
    findings=$(cd "$work" && ls crash-* timeout-* leak-* oom-* slow-unit-* 2>/dev/null | tr '\n' ' ')
    printf '%-27s %12s %9s %6s %6s %7s  %s\n' "$name" "${runs:-?}" "$((${runs:-0} / seconds))" \
        "${cov:-?}" "${ft:-?}" "${kept:-?}" "${findings:-none}"
done
