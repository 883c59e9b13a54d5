#!/usr/bin/env bash
# live_sound_test.sh PLAYER
# Plays a held organ chord through the live sound device into a private
# PulseAudio server's null sink and records the sink's monitor: sound while
# the song plays, silence once it is stopped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KESTROVA_SINK:-}" ]; then
    exec "$here/with-pulse-null-sink.sh" "$0" "$@"
fi
player=$1

work=$(mktemp -d /tmp/kestrova-live.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Format 0, 96 ticks a quarter: organ, C major chord held for 40 quarters (20 s).
printf 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x20' >"$work/song.mid"
printf '\0\xc0\x13\0\x90\x3c\x60\0\x90\x40\x60\0\x90\x43\x60' >>"$work/song.mid"
printf '\x9e\0\x80\x3c\x40\0\x80\x40\x40\0\x80\x43\x40\0\xff\x2f\0' >>"$work/song.mid"

record() { # SECONDS FILE
    timeout "$1" parec -d "$KESTROVA_SINK.monitor" --format=s16le --rate=44100 --channels=2 --raw >"$2" || true
}
peak() {
    sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'
}
fail() {
    echo "live sound test: $*" >&2
    cat "$work/player.err" >&2 || true
    exit 1
}

coproc PLAYER { "$player" "$work/song.mid" 2>"$work/player.err"; }
player_in=${PLAYER[1]}
player_out=${PLAYER[0]}

read -r -t 30 line <&"$player_out" || fail "the player did not start"
[ "$line" = playing ] || fail "the player said '$line'"
sleep 0.5
record 1.5 "$work/playing.raw"

echo stop >&"$player_in"
read -r -t 30 line <&"$player_out" || fail "the player did not stop"
[ "$line" = stopped ] || fail "the player said '$line'"
sleep 0.3
record 1.5 "$work/stopped.raw"
echo quit >&"$player_in"
wait "$PLAYER_PID" || fail "the player failed"

[ -s "$work/playing.raw" ] && [ -s "$work/stopped.raw" ] || fail "nothing was recorded"
playing=$(peak "$work/playing.raw")
stopped=$(peak "$work/stopped.raw")
echo "peak while playing: $playing, after stop: $stopped"
awk -v p="$playing" 'BEGIN { exit !(p > 0.01) }' || fail "no sound while playing"
awk -v s="$stopped" 'BEGIN { exit !(s < 0.0001) }' || fail "sound after stop"
