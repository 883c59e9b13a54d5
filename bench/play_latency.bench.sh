#!/usr/bin/env bash
# PLAY to the first sound (handed to the output, and heard on the output's
# monitor) beside FluidSynth's own command-line player playing the same files,
# on a private PulseAudio server with a null sink. Prints medians and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset default --target play_latency_bench >&2
exec tests/e2e/with-pulse-null-sink.sh ./build/bench/play_latency_bench "$@"
