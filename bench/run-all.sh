#!/usr/bin/env bash
# Runs every benchmark in bench/ against its baseline and prints medians and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
for b in bench/*.bench.sh; do
    echo "== $b"
    bash "$b"
done
