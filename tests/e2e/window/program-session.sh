# Sourced by the window's end-to-end scripts after x-session.sh: the program
# under test, its controls and its end.
#
# fail MESSAGE                 says so with the program's log and exits 1
# click X Y                    clicks in the main window $main at X, Y
# FIRST_FILE, PLAY, STOP       where the controls are at 96 DPI (twips / 15)
# wait_for_exit                waits for the program ($program_pid) to end and sets
#                              program_status to its exit status
# close_and_wait_for_exit      closes $main as a close button would, then wait_for_exit
# one_error_box WHEN           waits for the one box titled エラー, closes it, and fails
#                              if another follows; box_ms is how long it took to come

fail() {
    echo "FAIL: $*" >&2
    [ -f "$x_work/program.log" ] && cat "$x_work/program.log" >&2
    exit 1
}

click() { xdotool mousemove --window "$main" "$1" "$2" click 1; }
FIRST_FILE="240 17"
PLAY="72 248"
STOP="208 248"

wait_for_exit() {
    for _ in $(seq 200); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.05
    done
    program_status=0
    wait "$program_pid" || program_status=$?
    program_pid=
}

close_and_wait_for_exit() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/close-window.py" "$main"
    wait_for_exit
}

one_error_box() {
    local box started
    started=$(date +%s%N)
    box=$(wait_for_window エラー 30) || fail "no error box $1"
    box_ms=$((($(date +%s%N) - started) / 1000000))
    press_in "$box" Return
    for _ in $(seq 30); do
        [ -z "$(window_of エラー)" ] || fail "a second error box $1"
        sleep 0.05
    done
    sleep 1.5
    [ -z "$(window_of エラー)" ] || fail "a second error box $1"
}
