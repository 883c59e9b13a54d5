#!/usr/bin/env bash
# The file list filling from a folder of 20,000 files, beside `ls -f` of the same folder.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset default --target file_list_bench >&2
QT_QPA_PLATFORM=offscreen ./build/bench/file_list_bench
