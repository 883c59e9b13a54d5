#!/usr/bin/env bash
# The file list filling from a folder of 20,000 files, beside `ls -f` of the same folder.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset default --target kestrova-bench-file-list >&2
QT_QPA_PLATFORM=offscreen ./build/kestrova-bench-file-list
