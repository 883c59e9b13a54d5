# Sourced by the window's end-to-end scripts: a private X server and the few
# things a person does with the mouse and keyboard, through xdotool.
#
# start_x_server      starts Xvfb on a free display, exports DISPLAY
# window_of NAME      prints the id of the visible window titled exactly NAME, or nothing
# wait_for_window NAME [SECONDS]   prints the id once it appears; fails after SECONDS
# press_in WINDOW KEY focuses the window and presses the key there
# stop_x_server       ends the server by its PID (also done on exit)

source "$(dirname "${BASH_SOURCE[0]}")/../require-tools.sh"
require_tools "the window under a private X server" Xvfb xdotool xwininfo python3

x_server_pid=
x_work=$(mktemp -d /tmp/kestrova-x.XXXXXX)

stop_x_server_only() {
    if [ -n "$x_server_pid" ]; then
        kill "$x_server_pid" 2>/dev/null || true
        wait "$x_server_pid" 2>/dev/null || true
        x_server_pid=
    fi
}

stop_x_server() {
    stop_x_server_only
    rm -rf "$x_work"
}

start_x_server() {
    # Xvfb takes the first free display itself and names it once it accepts
    # clients, so two sessions starting at once can never share one.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$x_work/display" \
        >"$x_work/xvfb.log" 2>&1 &
    x_server_pid=$!
    local display=
    for _ in $(seq 200); do
        kill -0 "$x_server_pid" 2>/dev/null || break
        display=$(cat "$x_work/display")
        if [ -n "$display" ]; then
            export DISPLAY=":$display"
            return 0
        fi
        sleep 0.05
    done
    stop_x_server_only
    echo "Xvfb did not start:" >&2
    cat "$x_work/xvfb.log" >&2
    return 1
}

window_of() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

wait_for_window() {
    local name=$1 seconds=${2:-20} id
    for _ in $(seq $((seconds * 20))); do
        id=$(window_of "$name")
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    echo "no window named '$name' within ${seconds}s" >&2
    return 1
}

window_size() {
    xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

press_in() {
    # Typed as real key strokes into the focused window: a box that closes on
    # the key press is gone before the release.
    xdotool windowfocus --sync "$1"
    xdotool key --clearmodifiers "$2"
}
