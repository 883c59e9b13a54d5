# Sourced, after x-session.sh, by the window's end-to-end scripts that listen
# to the sink's monitor; run them under tests/e2e/with-pulse-null-sink.sh.
#
# start_recording [FILE] records KESTROVA_SINK's monitor into FILE (monitor.raw in
#                        the session's folder unless told) until stop_recording
# now_ms                 where the recording is now, in milliseconds, anchored
#                        at the moment its first bytes arrived
# stop_recording         ends the recorder by its PID (safe to call twice)
# levels COMMAND ARG...  asks levels.py about the recording
# levels_around AT       the levels, in dBFS, of the 1.5 s before AT and of
#                        0.5 to 2 s after it: before and after a change of volume
# at_least EXPRESSION N  whether the arithmetic on decimals comes to N or more
recorder_pid=
recording=

start_recording() {
    : "${KESTROVA_SINK:?run this under tests/e2e/with-pulse-null-sink.sh}"
    recording=${1:-$x_work/monitor.raw}
    parec -d "$KESTROVA_SINK.monitor" --raw --format=s16le --rate=44100 --channels=2 \
        --latency-msec=10 >"$recording" &
    recorder_pid=$!
    for _ in $(seq 200); do
        [ -s "$recording" ] && break
        sleep 0.01
    done
    anchor_ns=$(date +%s%N)
    anchor_bytes=$(stat -c %s "$recording")
}

now_ms() { echo $(((($(date +%s%N) - anchor_ns) / 1000000) + anchor_bytes * 1000 / 4 / 44100)); }

stop_recording() {
    if [ -n "$recorder_pid" ]; then
        kill "$recorder_pid" 2>/dev/null || true
        wait "$recorder_pid" 2>/dev/null || true
        recorder_pid=
    fi
}

levels() { python3 "$(dirname "${BASH_SOURCE[0]}")/levels.py" "$1" "$recording" "${@:2}"; }

levels_around() {
    echo "$(levels rms $(($1 - 1500)) "$1") $(levels rms $(($1 + 500)) $(($1 + 2000)))"
}

at_least() { python3 -c "import sys; sys.exit(not ($1 >= $2))"; }
