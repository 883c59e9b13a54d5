#!/usr/bin/env bash
# broken-soundfont.sh KESTROVA
# Run it under tests/e2e/with-pulse-null-sink.sh. KESTROVA_SOUNDFONT names a
# file that starts as a SoundFont does and is broken inside, so that it fails
# only once its instruments are read, after the window has shown. The program
# then ends as it does when the music system cannot be set up at start: the
# sound module's warning (captioned Kestrova, the cause on standard error),
# then the window's error, then exit status 1.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/listening-session.sh" "$1"

# A RIFF sfbk header claiming a megabyte, and nothing after its first list.
printf 'RIFF\000\000\020\000sfbkLIST' >"$x_work/broken.sf2"
head -c 20 /dev/zero >>"$x_work/broken.sf2"
export KESTROVA_SOUNDFONT=$x_work/broken.sf2

start_x_server
start_program "$examples"

# The warning box shares the window's caption; it is the other window of that name.
warning=
for _ in $(seq 400); do
    for id in $(xdotool search --onlyvisible --name '^Kestrova$' 2>/dev/null); do
        [ "$id" != "$main" ] && warning=$id
    done
    [ -n "$warning" ] && break
    sleep 0.05
done
[ -n "$warning" ] || fail "no warning box after the window showed"
[ -z "$(window_of エラー)" ] || fail "the error box came before the warning was closed"
press_in "$warning" Return

error=$(wait_for_window エラー 20) || fail "no error box after the warning"
press_in "$error" Return
wait_for_exit
[ "$program_status" -eq 1 ] || fail "exit status $program_status, expected 1"
grep -q "kestrova: cannot load the SoundFont $x_work/broken.sf2" "$x_work/program.log" ||
    fail "the warning's cause is not on standard error"
echo "PASS: a SoundFont broken inside: the warning, then the error, then exit status 1"
