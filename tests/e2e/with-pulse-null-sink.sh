#!/usr/bin/env bash
# with-pulse-null-sink.sh COMMAND [ARG...]
# Runs COMMAND against a PulseAudio server of its own: a private runtime
# directory and socket, one null sink named "kestrova", and a silent stream kept
# open so that new streams start at once. COMMAND sees PULSE_SERVER and
# KESTROVA_SINK (the sink's name; record its ".monitor" with parec). The server
# is ended by its PID afterwards, whatever COMMAND returns.
set -euo pipefail
source "$(dirname "$0")/require-tools.sh"
require_tools "a private sound server to listen to" pulseaudio pactl pacat parec sox

runtime=$(mktemp -d /tmp/kestrova-pulse.XXXXXX)
chmod 700 "$runtime"
server_pid=
keepalive_pid=
cleanup() {
    [ -n "$keepalive_pid" ] && kill "$keepalive_pid" 2>/dev/null || true
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$runtime
export PULSE_SERVER=unix:$runtime/native
export KESTROVA_SINK=kestrova
# A root user's server runs with --system=no only when told to stay per-user.
HOME=$runtime pulseaudio --daemonize=no --exit-idle-time=-1 -n --disable-shm \
    --use-pid-file=no --system=no \
    --load="module-null-sink sink_name=$KESTROVA_SINK rate=44100" \
    --load="module-native-protocol-unix socket=$runtime/native auth-anonymous=1" \
    >"$runtime/server.log" 2>&1 &
server_pid=$!

for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
done
if ! pactl info >/dev/null 2>&1; then
    echo "the test's PulseAudio server did not start:" >&2
    cat "$runtime/server.log" >&2
    exit 1
fi
pactl set-default-sink "$KESTROVA_SINK"

# An idle null sink delays a new stream by up to two seconds; one silent
# stream held open keeps it running.
pacat --raw --latency-msec=10 -d "$KESTROVA_SINK" </dev/zero &
keepalive_pid=$!
sleep 2.5

"$@"
