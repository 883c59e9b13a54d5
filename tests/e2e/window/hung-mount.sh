#!/usr/bin/env bash
# hung-mount.sh KESTROVA
# Run it under tests/e2e/with-pulse-null-sink.sh. A song lives on a FUSE mount
# (fuse-overlayfs) whose server then stops answering (SIGSTOP), as a network
# mount does when its server goes: a click on that song reads nothing that
# comes back. A click on a local song, then PLAY: the local song is heard at
# once, and closing the window ends the program at once with status 0, the
# reads on the mount left behind.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/listening-session.sh" "$1"
require_tools "a mount that stops answering" fuse-overlayfs fusermount3

mount_pid=
after_session() {
    if [ -n "$mount_pid" ]; then
        kill -CONT "$mount_pid" 2>/dev/null || true
        fusermount3 -u -z "$x_work/mount" 2>/dev/null || true
    fi
}

mkdir -p "$x_work"/{lower,upper,work,mount,songs}
cp "$examples/frogs.mid" "$x_work/lower/far.mid"
if ! fuse-overlayfs -o "lowerdir=$x_work/lower,upperdir=$x_work/upper,workdir=$x_work/work" \
    "$x_work/mount" 2>"$x_work/mount.log"; then
    echo "skipped: this machine cannot mount FUSE file systems ($(head -n 1 "$x_work/mount.log"))"
    exit 77
fi
mount_pid=$(pgrep -n -f "fuse-overlayfs.*$x_work/mount")
[ -n "$mount_pid" ] || fail "no fuse-overlayfs process for the mount"
# a.mid on the mount, b.mid here; the list shows both while the mount answers.
ln -s "$x_work/mount/far.mid" "$x_work/songs/a.mid"
cp "$examples/twinkle.mid" "$x_work/songs/b.mid"

start_x_server
start_program "$x_work/songs"
kill -STOP "$mount_pid"

click $FIRST_FILE
sleep 0.5
click $SECOND_FILE
sleep 0.5
start_recording
asked=$(clock_ns)
click $PLAY
sleep 3
stop_recording
recorded_actions "$asked" PLAY
heard=$(levels onset "${action_at[0]}")
[ "$heard" -ge 0 ] && [ "$heard" -le 1000 ] ||
    fail "PLAY of the local song: first sound after ${heard} ms (-1: none)"
[ -z "$(window_of エラー)" ] || fail "an error box"

close_and_wait_for_exit
[ "$program_status" -eq 0 ] || fail "exit status $program_status after closing, expected 0"
[ "$close_ms" -le 2000 ] || fail "the program took ${close_ms} ms to end after closing"
grep -q '^State:.*stopped' "/proc/$mount_pid/status" || fail "the mount answered again"
echo "PASS: the local song heard ${heard} ms after PLAY with a read hung on the mount;" \
    "the program ended ${close_ms} ms after closing, status 0"
