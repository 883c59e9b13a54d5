#!/usr/bin/env bash
# with-pulse-null-sink.sh COMMAND [ARG...]
# Runs COMMAND against a PulseAudio server of its own (see pulse-server.sh):
# COMMAND sees PULSE_SERVER and KESTROVA_SINK (the sink's name; record its
# ".monitor" with parec). The server is ended by its PID afterwards, whatever
# COMMAND returns.
set -euo pipefail
source "$(dirname "$0")/pulse-server.sh"

trap pulse_cleanup EXIT
pulse_setup
start_pulse_server

"$@"
