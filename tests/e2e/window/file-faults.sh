#!/usr/bin/env bash
# file-faults.sh KESTROVA
# Run it under tests/e2e/with-pulse-null-sink.sh. A song is chosen with a click
# and then changed on disk before PLAY, as another program might change it:
# deleted, or put in the place of something that is no song or cannot be read
# to its end. Each time PLAY says so in one error box and the window stays
# usable; another song put in its place is heard; last, the whole folder goes.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/listening-session.sh" "$1"

songs=$x_work/songs
mkdir "$songs"
cp "$examples/twinkle.mid" "$songs/a.mid"
cp "$examples/frogs.mid" "$songs/b.mid"

# Chooses a.mid afresh, a short song, then puts the fault $1 in its place.
choose_then_change() {
    rm -rf "$songs/a.mid"
    cp "$examples/twinkle.mid" "$songs/a.mid"
    click $SECOND_FILE
    sleep 0.3
    click $FIRST_FILE
    sleep 0.5
    rm -rf "$songs/a.mid"
    case $1 in
    deleted) ;;
    not-a-song) printf '<html>404</html>' >"$songs/a.mid" ;;
    fifo) mkfifo "$songs/a.mid" ;;
    directory) mkdir "$songs/a.mid" ;;
    endless-device) ln -s /dev/zero "$songs/a.mid" ;;
    sparse-gigabyte)
        cp "$examples/twinkle.mid" "$songs/a.mid"
        truncate -s 1G "$songs/a.mid"
        ;;
    another-song) cp "$examples/ode-to-joy.mid" "$songs/a.mid" ;;
    esac
}

start_x_server
start_program "$songs"

# A box that takes seconds means a frozen window; the limit is for a busy machine.
said=
for fault in deleted not-a-song fifo directory endless-device sparse-gigabyte; do
    choose_then_change $fault
    click $PLAY
    one_error_box "for PLAY of a song become $fault"
    [ "$box_ms" -le 10000 ] || fail "PLAY of a song become $fault answered after $box_ms ms"
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended at PLAY of a song become $fault"
    said="$said $fault ${box_ms} ms,"
done

# The window went on: PLAY plays what is there now, without a box.
choose_then_change another-song
start_recording
asked=$(clock_ns)
click $PLAY
sleep 3
stop_recording
recorded_actions "$asked" PLAY
played_at=${action_at[0]}
onset=$(levels onset "$played_at")
[ "$onset" -ge 0 ] && [ "$onset" -le 2000 ] || fail "another song in its place: first sound after $onset ms"
[ -z "$(window_of エラー)" ] || fail "a box for another song in its place"
click $STOP

# The folder shown goes, the lists still show it: PLAY of a song there says so.
click $FIRST_FILE
sleep 0.5
rm -rf "$songs"
click $PLAY
one_error_box "for PLAY in a folder that has gone"

close_and_wait_for_exit
[ "$program_status" -eq 0 ] || fail "exit status $program_status after closing, expected 0"
echo "PASS: one box each for a song become${said%,}; another song in its place heard" \
    "after ${onset} ms; one box in a folder gone; exit 0"
