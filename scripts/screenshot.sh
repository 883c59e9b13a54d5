#!/usr/bin/env bash
# screenshot.sh OUTPUT.png
# Opens the program in a user's music folder holding the songs of examples/, on
# a private X server with a private audio server, chooses the first song so its
# title shows, and saves a picture of the window. As root the folder is
# /home/user/Music, in a mount namespace of its own over an empty /home, so the
# picture shows what a user would see and not where the checkout lies;
# otherwise it is a temporary home's Music/. Needs build/kestrova, Xvfb,
# xdotool and ImageMagick's import.
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
output=$(realpath -m "${1:?usage: screenshot.sh OUTPUT.png}")

if [ -z "${KESTROVA_SINK:-}" ]; then
    exec "$root/tests/e2e/with-pulse-null-sink.sh" "$0" "$@"
fi
if [ "$(id -u)" -eq 0 ] && [ -z "${KESTROVA_SHOT_HOME:-}" ] && command -v unshare >/dev/null; then
    exec unshare --mount --propagation private bash -c \
        'mount -t tmpfs -o mode=755 tmpfs /home && mkdir -p /home/user/Music && KESTROVA_SHOT_HOME=/home/user exec "$0" "$@"' \
        "$0" "$@"
fi
home=${KESTROVA_SHOT_HOME:-}
if [ -z "$home" ]; then
    home=$(mktemp -d "${TMPDIR:-/tmp}/home.XXXXXX")
fi
mkdir -p "$home/Music"
cp "$root"/examples/*.mid "$home/Music/"

source "$root/tests/e2e/window/x-session.sh"
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    stop_x_server
}
trap 'cleanup; [ -n "${KESTROVA_SHOT_HOME:-}" ] || rm -rf "$home"' EXIT

start_x_server
(cd "$home/Music" && HOME=$home exec "$root/build/kestrova") >"$x_work/program.log" 2>&1 &
program_pid=$!
if ! main=$(wait_for_window Kestrova 30) || [ "$(window_size "$main")" != 403x273 ]; then
    echo "the window did not open (is the music system working?)" >&2
    cat "$x_work/program.log" >&2
    exit 1
fi
xdotool mousemove --window "$main" 240 17 click 1 mousemove --window "$main" 0 0
sleep 0.5
mkdir -p "$(dirname "$output")"
import -window "$main" "$output"
python3 "$root/tests/e2e/window/close-window.py" "$main"
wait "$program_pid" || true
program_pid=
echo "wrote $output"
