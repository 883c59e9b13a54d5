#!/usr/bin/env bash
# stall-matrix.sh KESTROVA
# Whatever stops answering, and whenever it does, the window answers and quits.
# One of three things stalls (SIGSTOP) before one step of a scripted session:
# the mount that holds the song (fuse-overlayfs), the sound server (a private
# PulseAudio), or the mount that holds the SoundFont. The steps are a click on
# the song, PLAY, STOP, PLAY again, a second start with the song's path, a drop
# of it on the window, the bus's OpenUri of it, and the bus's Quit. After every
# step the bus answers within 1 s, the program's threads stay within their
# bound, and Quit ends it within 3 s. A pinger asks the bus every 100 ms throughout: its longest round
# trip is printed, the longest the event thread was kept from the bus.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/listening-session.sh" "$1"
source "$here/../pulse-server.sh"
source "$here/session-bus.sh"
require_tools "mounts that stop answering" fuse-overlayfs fusermount3

# About ten of Qt's, the sound server client's and the synthesizer's own, and
# at most eleven workers: 2 title reads, 3 song reads, 2 path looks, 2 + 2
# folder reads; a few to spare for outputs left to close on their own.
readonly ThreadBound=26
readonly BusPatienceMs=1000
readonly QuitPatienceMs=3000

songs_pid=
font_pid=
pinger_pid=
after_session() {
    [ -n "$pinger_pid" ] && kill "$pinger_pid" 2>/dev/null || true
    for pid in $songs_pid $font_pid; do kill -CONT "$pid" 2>/dev/null || true; done
    for mount in "$x_work/songs-mount" "$x_work/font-mount"; do
        fusermount3 -u -z "$mount" 2>/dev/null || true
    done
    stop_session_bus
    pulse_cleanup
}

# mount NAME: an overlay of $x_work/NAME-lower at $x_work/NAME-mount; prints its server's PID.
mount_overlay() {
    local name=$1
    mkdir -p "$x_work/$name"-{upper,work,mount}
    if ! fuse-overlayfs -o "lowerdir=$x_work/$name-lower,upperdir=$x_work/$name-upper,workdir=$x_work/$name-work" \
        "$x_work/$name-mount" 2>"$x_work/$name.log"; then
        echo "skipped: this machine cannot mount FUSE file systems ($(head -n 1 "$x_work/$name.log"))"
        exit 77
    fi
    pgrep -n -f "fuse-overlayfs.*$x_work/$name-mount"
}

soundfont=$(realpath /usr/share/sounds/sf2/default-GM.sf2 2>/dev/null || true)
[ -f "$soundfont" ] || { echo "skipped: no General MIDI SoundFont; scripts/install-deps.sh run installs one"; exit 77; }
mkdir -p "$x_work/songs-lower" "$x_work/font-lower" "$x_work/songs"
cp "$examples/frogs.mid" "$x_work/songs-lower/far.mid"
cp "$soundfont" "$x_work/font-lower/gm.sf2"
songs_pid=$(mount_overlay songs)
font_pid=$(mount_overlay font)
[ -n "$songs_pid" ] && [ -n "$font_pid" ] || fail "no fuse-overlayfs process for a mount"
# The list shows the song on the mount first, as a link in a local folder.
ln -s "$x_work/songs-mount/far.mid" "$x_work/songs/a.mid"
cp "$examples/twinkle.mid" "$x_work/songs/b.mid"
song=$x_work/songs/a.mid
export KESTROVA_SOUNDFONT=$x_work/font-mount/gm.sf2

pulse_setup
start_pulse_server
start_x_server
no_alsa_device
start_session_bus

ms_since() { echo $((($(wall_ns) - $1) / 1000000)); }

# The bus asked every 100 ms while a program runs; the longest round trip is kept.
longest_file=$x_work/longest-bus-ms
echo 0 >"$longest_file"
ping_bus() {
    local longest=0 asked took
    while :; do
        asked=$(wall_ns)
        if gdbus call --session --timeout 10 --dest $name --object-path /org/mpris/MediaPlayer2 \
            --method org.freedesktop.DBus.Properties.Get $player PlaybackStatus >/dev/null 2>&1; then
            took=$(ms_since "$asked")
            if [ "$took" -gt "$longest" ]; then
                longest=$took
                echo "$longest" >"$longest_file"
            fi
        fi
        sleep 0.1
    done
}

stall() {
    case $1 in
    mount) kill -STOP "$songs_pid" ;;
    server) freeze_pulse_server ;;
    soundfont) kill -STOP "$font_pid" ;;
    esac
}

unstall() {
    kill -CONT "$songs_pid" "$font_pid"
    thaw_pulse_server
}

second_pid=
step() {
    case $1 in
    click) click $FIRST_FILE ;;
    PLAY | "PLAY again") click $PLAY ;;
    STOP) click $STOP ;;
    "second start")
        "$kestrova" "$song" >>"$x_work/second.log" 2>&1 &
        second_pid=$!
        ;;
    drop)
        # Taken, or refused when the mount does not answer in time; never left unanswered.
        python3 "$here/drop-file.py" "$main" "$song" || [ $? -eq 3 ] || fail "the drop was not answered"
        ;;
    OpenUri) call $player.OpenUri "file://$song" >/dev/null ;;
    Quit) call org.mpris.MediaPlayer2.Quit >/dev/null ;;
    esac
}

# After a step: the bus answers in time, the threads are within bound, and a
# box that came up is closed as a person would.
check_after() {
    local where=$1 asked took threads box
    sleep 0.3
    asked=$(wall_ns)
    get $player PlaybackStatus >/dev/null || fail "$where: the bus gave no answer"
    took=$(ms_since "$asked")
    [ "$took" -le $BusPatienceMs ] || fail "$where: the bus answered after ${took} ms"
    threads=$(ls "/proc/$program_pid/task" | wc -l)
    [ "$threads" -le $ThreadBound ] || fail "$where: $threads threads"
    if [ "$threads" -gt "$most_threads" ]; then most_threads=$threads; fi
    if [ -n "$second_pid" ]; then
        for _ in $(seq 30); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.1; done
        ! kill -0 "$second_pid" 2>/dev/null || fail "$where: the second start still runs after 3 s"
        wait "$second_pid" || fail "$where: the second start ended with status $?"
        second_pid=
    fi
    box=$(window_of エラー || true)
    [ -z "$box" ] || press_in "$box" Return
    sleep 0.4
}

steps=(click PLAY STOP "PLAY again" "second start" drop OpenUri Quit)
most_threads=0
longest_quit=0
for stalled in mount server soundfont; do
    for ((at = 0; at < ${#steps[@]}; at++)); do
        row="$stalled stalled before ${steps[at]}"
        start_program "$x_work/songs"
        wait_for_bus_name
        ping_bus &
        pinger_pid=$!
        for ((i = 0; i < ${#steps[@]}; i++)); do
            [ "$i" -eq "$at" ] && stall "$stalled"
            if [ "${steps[i]}" = Quit ]; then
                quitting=$(wall_ns)
                step Quit
                for _ in $(seq $((QuitPatienceMs / 50))); do
                    kill -0 "$program_pid" 2>/dev/null || break
                    sleep 0.05
                done
                quit_ms=$(ms_since "$quitting")
                ! kill -0 "$program_pid" 2>/dev/null || fail "$row: still running ${quit_ms} ms after Quit"
                wait "$program_pid" || fail "$row: exit status $? after Quit"
                program_pid=
                if [ "$quit_ms" -gt "$longest_quit" ]; then longest_quit=$quit_ms; fi
            else
                step "${steps[i]}"
                check_after "$row, after ${steps[i]}"
            fi
        done
        kill "$pinger_pid" 2>/dev/null || true
        wait "$pinger_pid" 2>/dev/null || true
        pinger_pid=
        unstall
        sleep 0.5
    done
done
echo "PASS: $((3 * ${#steps[@]})) sessions, each with the mount, the sound server or the SoundFont stalled before" \
    "one step: the bus answered every step within ${BusPatienceMs} ms (longest round trip of a" \
    "ping every 100 ms: $(cat "$longest_file") ms), at most $most_threads threads," \
    "every Quit ended the program within ${longest_quit} ms"
