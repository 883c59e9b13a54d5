# Sourced by the end-to-end scripts: a PulseAudio server of the test's own, in a
# private runtime directory, with one null sink named "kestrova". It can be
# killed and started again on the same socket, as a desktop's server restarts.
#
# pulse_setup          makes the runtime directory; exports XDG_RUNTIME_DIR,
#                      PULSE_SERVER and KESTROVA_SINK (record its ".monitor" with parec)
# start_pulse_server   starts the server and a silent stream that keeps the sink running
# kill_pulse_server    kills both without warning, as a crash would
# freeze_pulse_server  stops the server (SIGSTOP): it is there and answers nothing,
#                      as a frozen sound server does; thaw_pulse_server continues it
# pulse_cleanup        kills them and removes the runtime directory
source "$(dirname "${BASH_SOURCE[0]}")/require-tools.sh"
require_tools "a private sound server to listen to" pulseaudio pactl pacat parec sox

pulse_runtime=
pulse_server_pid=
pulse_keepalive_pid=

pulse_setup() {
    pulse_runtime=$(mktemp -d /tmp/kestrova-pulse.XXXXXX)
    chmod 700 "$pulse_runtime"
    export XDG_RUNTIME_DIR=$pulse_runtime
    export PULSE_SERVER=unix:$pulse_runtime/native
    export KESTROVA_SINK=kestrova
}

start_pulse_server() {
    # A root user's server runs with --system=no only when told to stay per-user.
    HOME=$pulse_runtime pulseaudio --daemonize=no --exit-idle-time=-1 -n --disable-shm \
        --use-pid-file=no --system=no \
        --load="module-null-sink sink_name=$KESTROVA_SINK rate=44100" \
        --load="module-native-protocol-unix socket=$pulse_runtime/native auth-anonymous=1" \
        >>"$pulse_runtime/server.log" 2>&1 &
    pulse_server_pid=$!

    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.05
    done
    if ! pactl info >/dev/null 2>&1; then
        echo "the test's PulseAudio server did not start:" >&2
        cat "$pulse_runtime/server.log" >&2
        return 1
    fi
    pactl set-default-sink "$KESTROVA_SINK"

    # An idle null sink delays a new stream by up to two seconds; one silent
    # stream held open keeps it running.
    pacat --raw --latency-msec=10 -d "$KESTROVA_SINK" </dev/zero &
    pulse_keepalive_pid=$!
    sleep 2.5
}

kill_pulse_server() {
    if [ -n "$pulse_server_pid" ]; then
        kill -KILL "$pulse_server_pid" 2>/dev/null || true
        wait "$pulse_server_pid" 2>/dev/null || true
        pulse_server_pid=
    fi
    if [ -n "$pulse_keepalive_pid" ]; then
        kill "$pulse_keepalive_pid" 2>/dev/null || true
        wait "$pulse_keepalive_pid" 2>/dev/null || true
        pulse_keepalive_pid=
    fi
}

freeze_pulse_server() { kill -STOP "$pulse_server_pid"; }
thaw_pulse_server() { kill -CONT "$pulse_server_pid" 2>/dev/null || true; }

pulse_cleanup() {
    thaw_pulse_server
    kill_pulse_server
    [ -n "$pulse_runtime" ] && rm -rf "$pulse_runtime"
    pulse_runtime=
}
