# Sourced by the bench/*.bench.sh scripts: the release tree they run from, where
# their raw output goes, and the summary lines bench/run-all.sh turns into
# docs/benchmarks.md.
#
# build_release TARGET...   builds those targets in build-release/
# spread FILE               "median p5 p95 min max" of the numbers in FILE, one a line
# median FILE              the median alone
# figure FILE UNIT [PLACES] "median UNIT (min..max)", for the report
# ratio A B                 A / B to two places
# at_most VALUE LIMIT       "yes" when VALUE <= LIMIT, else "no"
# summary FIGURE OURS BASELINE RATIO GOAL MET   one row of the report's table
release=build-release
raw=$release/bench

build_release() {
    [ -f "$release/build.ninja" ] || cmake --preset release >&2
    cmake --build --preset release -j2 --target "$@" >&2
    mkdir -p "$raw"
}

spread() {
    sort -g "$1" | awk '
        { v[NR] = $1 }
        function rank(p,  i) { i = int(p * NR + 0.999999); return v[i < 1 ? 1 : i] }
        END {
            if (NR == 0) exit 1
            median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            print median, rank(0.05), rank(0.95), v[1], v[NR]
        }'
}

median() { spread "$1" | cut -d' ' -f1; }

figure() {
    spread "$1" | awk -v unit="$2" -v places="${3:-1}" '{
        f = "%." places "f"
        printf f " %s (" f ".." f ")\n", $1, unit, $4, $5
    }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", (b > 0 ? a / b : 0) }'; }
at_most() { awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l ? "yes" : "no") }'; }

summary() {
    printf '@summary\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@"
}
