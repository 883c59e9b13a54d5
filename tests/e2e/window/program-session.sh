# Sourced by the window's end-to-end scripts after x-session.sh: the program
# under test, its controls and its end.
#
# fail MESSAGE                 says so with the program's log and exits 1
# click X Y                    clicks in the main window $main at X, Y
# FIRST_FILE, PLAY, STOP       where the controls are at 96 DPI (twips / 15)
# wait_for_exit                waits for the program ($program_pid) to end and sets
#                              program_status to its exit status
# close_and_wait_for_exit      closes $main as a close button would, then wait_for_exit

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
