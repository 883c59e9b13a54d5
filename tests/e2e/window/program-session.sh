# Sourced by the window's end-to-end scripts after x-session.sh: the program
# under test, its controls and its end.
#
# fail MESSAGE                 says so with the program's log and exits 1
# start_program FOLDER         starts the program ($kestrova) in FOLDER, its output in
#                              the session's program.log, and waits for its window: $main
# no_alsa_device               hides every ALSA device from the program, so that only
#                              the test's sound server can give it an output
# click X Y                    clicks in the main window $main at X, Y
# FIRST_FILE, SECOND_FILE, PLAY, STOP
#                              where the controls are at 96 DPI (twips / 15)
# title_picture                a digest of the title label's pixels (needs ImageMagick's
#                              import; have_import says whether it is there)
# wait_for_exit                waits for the program ($program_pid) to end and sets
#                              program_status to its exit status
# close_and_wait_for_exit      closes $main as a close button would, then wait_for_exit;
#                              sets close_ms to the ms from the close to the program's end
# wall_ns                      the wall clock in ns, for what the script times itself:
#                              cheaper to read than clock_ns on a busy machine
# one_error_box WHEN           waits for the one box titled エラー, closes it with Return,
#                              and fails if it stays or another follows; box_ms is how
#                              long it took to come
# clock_ns                     the time now on CLOCK_MONOTONIC, in nanoseconds
# event_after ACTION SINCE     the time (ns, CLOCK_MONOTONIC) at which the program
#                              began to carry out ACTION (PLAY, STOP, VOLUME) at
#                              SINCE or later, by its event log; waits for it and
#                              fails when it does not come
#
# The program is asked to log its actions (see main_window/event_log.h), so
# that sound is timed from the moment it acted on a click, not from the click,
# which a busy machine may deliver late.
export KESTROVA_EVENT_LOG=$x_work/events

fail() {
    echo "FAIL: $*" >&2
    [ -f "$x_work/program.log" ] && cat "$x_work/program.log" >&2
    exit 1
}

start_program() {
    (cd "$1" && exec "$kestrova") >"$x_work/program.log" 2>&1 &
    program_pid=$!
    main=$(wait_for_window Kestrova 30) || fail "the window did not appear"
}

no_alsa_device() {
    printf '' >"$x_work/asound.conf"
    export ALSA_CONFIG_PATH=$x_work/asound.conf
}

click() { xdotool mousemove --window "$main" "$1" "$2" click 1; }
FIRST_FILE="240 17"
SECOND_FILE="240 31"
PLAY="72 248"
STOP="208 248"

TITLE_REGION=385x19+8+208
have_import=no
command -v import >/dev/null && have_import=yes
title_picture() { import -window "$main" -crop "$TITLE_REGION" rgb:- | md5sum; }

wait_for_exit() {
    for _ in $(seq 200); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.05
    done
    program_status=0
    wait "$program_pid" || program_status=$?
    program_pid=
}

wall_ns() { date +%s%N; }

close_and_wait_for_exit() {
    local closing
    closing=$(wall_ns)
    python3 "$(dirname "${BASH_SOURCE[0]}")/close-window.py" "$main"
    wait_for_exit
    close_ms=$((($(wall_ns) - closing) / 1000000))
}

one_error_box() {
    local box started shown
    started=$(date +%s%N)
    box=$(wait_for_window エラー 30) || fail "no error box $1"
    box_ms=$((($(date +%s%N) - started) / 1000000))
    # The box takes a moment to close, more on a busy machine, and a key sent
    # as it takes the focus may go astray: it is pressed once more before the
    # box is said to stay. A box other than this one is a second box.
    for _ in 1 2; do
        press_in "$box" Return
        for _ in $(seq 60); do
            shown=$(window_of エラー) || shown=
            [ "$shown" = "$box" ] || break
            sleep 0.05
        done
        [ "$shown" = "$box" ] || break
    done
    [ "$shown" != "$box" ] || fail "the error box $1 stayed after Return"
    for _ in $(seq 30); do
        [ -z "$(window_of エラー)" ] || fail "a second error box $1"
        sleep 0.05
    done
    sleep 1.5
    [ -z "$(window_of エラー)" ] || fail "a second error box $1"
}

clock_ns() { python3 -c 'import time; print(time.monotonic_ns())'; }

event_after() {
    local at
    for _ in $(seq 200); do
        at=$(awk -v action="$1" -v since="$2" \
            '$2 == action && $1 >= since { print $1; exit }' "$KESTROVA_EVENT_LOG" 2>/dev/null)
        if [ -n "$at" ]; then
            echo "$at"
            return 0
        fi
        sleep 0.05
    done
    fail "the program logged no $1 within 10 s of being asked: $(cat "$KESTROVA_EVENT_LOG" 2>&1)"
}
