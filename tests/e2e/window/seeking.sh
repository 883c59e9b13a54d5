#!/usr/bin/env bash
# seeking.sh KESTROVA
# Run it under tests/e2e/with-pulse-null-sink.sh. The desktop moves through a
# playing song over the bus, as a player widget's slider and `playerctl
# position` do: CanSeek, SetPosition and Seek land where asked, with their
# clamps; a foreign track id is ignored; each seek says Seeked. The song is
# silent for 5 s, then holds an organ chord to its end at 25 s: a seek into
# the chord is heard at once, the chord struck again, though no note starts there.
# Rate doubles the pace of the song's own time.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/listening-session.sh" "$1"
source "$here/session-bus.sh"

monitor_pid=
after_session() {
    [ -n "$monitor_pid" ] && kill "$monitor_pid" 2>/dev/null || true
    stop_session_bus
}

mkdir -p "$x_work/songs"
python3 - "$x_work/songs/chord.mid" <<'PY'
import struct, sys
def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)
# 480 ticks a beat at 120 beats a minute: 960 ticks a second.
events = vlq(0) + bytes([0xC0, 19])
events += vlq(5 * 960) + bytes([0x90, 60, 90]) + vlq(0) + bytes([0x90, 64, 90]) + vlq(0) + bytes([0x90, 67, 90])
events += vlq(20 * 960) + bytes([0x80, 60, 0]) + vlq(0) + bytes([0x80, 64, 0]) + vlq(0) + bytes([0x80, 67, 0])
events += vlq(0) + bytes([0xFF, 0x2F, 0])
song = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(events)) + events
open(sys.argv[1], "wb").write(song)
PY

start_x_server
start_session_bus
start_program "$x_work/songs"
wait_for_bus_name
gdbus monitor --session --dest $name >"$x_work/signals" 2>&1 &
monitor_pid=$!

property() { get $player "$1" | sed -n 's/^(<\(.*\)>,)$/\1/p'; }
position_s() { get $player Position | sed -n 's/.*int64 \(-\?[0-9]*\).*/\1/p' | awk '{ printf "%.2f", $1 / 1e6 }'; }
near() { python3 -c "import sys; sys.exit(not abs(($1) - ($2)) <= $3)"; }

[ "$(property CanSeek)" = false ] || fail "CanSeek is $(property CanSeek) with nothing playing"
[ "$(property MinimumRate)" = 0.5 ] && [ "$(property MaximumRate)" = 2.0 ] ||
    fail "rates from $(property MinimumRate) to $(property MaximumRate), expected 0.5 to 2.0"
click $FIRST_FILE
sleep 0.5
track=$(get $player Metadata | sed -n "s/.*'mpris:trackid': <objectpath '\([^']*\)'>.*/\1/p")
[ -n "$track" ] || fail "no track id in $(get $player Metadata)"

start_recording
asked=$(clock_ns)
call $player.Play >/dev/null
event_after PLAY "$asked" >/dev/null
sleep 1
[ "$(property CanSeek)" = true ] || fail "CanSeek is $(property CanSeek) while the song plays"

sought=$(clock_ns)
call $player.SetPosition "objectpath '$track'" 12000000 >/dev/null
at=$(position_s)
near "$at" 12 0.3 || fail "Position read $at s at once after SetPosition to 12 s"
sleep 1.5
before=$(position_s)
call $player.Seek 2000000 >/dev/null
at=$(position_s)
near "$at" "$before + 2" 0.5 || fail "Position read $at s after Seek +2 s from $before s"
call $player.SetPosition "objectpath '/io/github/kestrova/Kestrova/track/0'" 3000000 >/dev/null
call $player.SetPosition "objectpath '$track'" -- -1 >/dev/null
call $player.SetPosition "objectpath '$track'" 99000000 >/dev/null
call $player.Seek 1000000000 >/dev/null
now=$(position_s)
near "$now" "$at + 0.75" 0.75 ||
    fail "Position went from $at to $now s over a foreign track, -1, beyond the end and +1000 s"
call $player.Seek -- -100000000 >/dev/null
at=$(position_s)
near "$at" 0 0.3 || fail "Position read $at s after Seek -100 s"
sleep 1

set_property $player Rate "<2.0>" >/dev/null
[ "$(property Rate)" = 2.0 ] || fail "Rate reads $(property Rate) after setting 2.0"
from=$(position_s)
sleep 1
to=$(position_s)
near "$(python3 -c "print($to - $from)")" 2 0.5 || fail "at rate 2 the song went from $from to $to s in 1 s"
set_property $player Rate "<1.0>" >/dev/null
sleep 0.5
stop_recording

seek_at=$(at_ms "$(event_after SEEK "$sought")")
onset=$(levels onset "$seek_at")
[ "$onset" -ge 0 ] && [ "$onset" -le 300 ] ||
    fail "the chord held across 12 s sounded ${onset} ms after the seek (-1: never)"
seeks=$(grep -c "Player.Seeked" "$x_work/signals" || true)
[ "$seeks" -eq 3 ] || fail "$seeks Seeked signals for three seeks: $(grep Seeked "$x_work/signals")"
grep -q "Player.Seeked (int64 12000000,)" "$x_work/signals" || fail "no Seeked at 12 s"
echo "PASS: CanSeek false then true; SetPosition to 12 s read back at once as 12 s and the" \
    "chord held there heard ${onset} ms after; Seek +2 s, the clamps and a foreign track" \
    "as the interface says; three Seeked; Rate 2 ran the song's time at twice its pace"
