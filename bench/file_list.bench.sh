#!/usr/bin/env bash
# The file list filling from a folder of 20,000 files, beside `ls -f` of the same folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
build_release file_list_bench
QT_QPA_PLATFORM=offscreen "./$release/bench/file_list_bench" | tee "$raw/file_list.txt"
awk '/^ls -f/ { ls = $4 } /^SetPath, laid out/ { shown = $6; r = $9 }
    END { printf "@summary\tfile list of 20,000 files, shown\t%.2f ms\t%.2f ms (ls -f)\t%s\t—\t—\n",
          shown, ls, r }' "$raw/file_list.txt"
