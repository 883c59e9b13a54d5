# Sourced, after x-session.sh, by the window's end-to-end scripts that listen
# to the sink's monitor; run them under tests/e2e/with-pulse-null-sink.sh.
#
# start_recording [FILE] records KESTROVA_SINK's monitor into FILE (monitor.raw in
#                        the session's folder unless told) until stop_recording
# stop_recording         ends the recorder by its PID (safe to call twice) and
#                        sets recording_start, the moment the recording's first
#                        frame was heard (ns, CLOCK_MONOTONIC, see record-monitor.py),
#                        and recording_slip, the ms its time line lost by its end
# at_ms NS               where the moment NS on CLOCK_MONOTONIC (a time from the
#                        program's event log, or clock_ns) falls in the recording,
#                        in ms; after stop_recording
# recorded_actions SINCE ACTION...
#                        sets action_at to where in the recording the program began
#                        each ACTION in turn, the first at SINCE (ns) or later, each
#                        later one after the one before (event_after, program-session.sh)
# levels COMMAND ARG...  asks levels.py about the recording
# levels_around AT       the levels, in dBFS, of the 1.5 s before AT and of
#                        0.5 to 2 s after it: before and after a change of volume
# at_least EXPRESSION N  whether the arithmetic on decimals comes to N or more
recorder_pid=
recording=
recording_start=
recording_slip=

start_recording() {
    : "${KESTROVA_SINK:?run this under tests/e2e/with-pulse-null-sink.sh}"
    recording=${1:-$x_work/monitor.raw}
    rm -f "$recording.start"
    python3 "$(dirname "${BASH_SOURCE[0]}")/record-monitor.py" "$KESTROVA_SINK.monitor" \
        "$recording" "$recording.start" >/dev/null &
    recorder_pid=$!
    for _ in $(seq 200); do
        [ -s "$recording.start" ] && return 0
        sleep 0.025
    done
    echo "the recorder heard nothing from $KESTROVA_SINK.monitor" >&2
    return 1
}

stop_recording() {
    if [ -n "$recorder_pid" ]; then
        kill "$recorder_pid" 2>/dev/null || true
        wait "$recorder_pid" 2>/dev/null || true
        recorder_pid=
        if [ -s "$recording.start" ]; then
            { read -r recording_start && read -r recording_slip; } <"$recording.start"
        fi
    fi
}

at_ms() { echo $((($1 - recording_start) / 1000000)); }

recorded_actions() {
    local since=$1 action
    shift
    action_at=()
    for action in "$@"; do
        since=$(event_after "$action" "$since")
        action_at+=("$(at_ms "$since")")
    done
}

levels() { python3 "$(dirname "${BASH_SOURCE[0]}")/levels.py" "$1" "$recording" "${@:2}"; }

levels_around() {
    echo "$(levels rms $(($1 - 1500)) "$1") $(levels rms $(($1 + 500)) $(($1 + 2000)))"
}

at_least() { python3 -c "import sys; sys.exit(not ($1 >= $2))"; }
