#!/usr/bin/env bash
# render_tool_test.sh RENDER
# The render tool from the outside: its version and usage, usage errors, refused files
# (what is not a song, a FIFO, a directory, a device, a sparse gigabyte), the WAV files it
# writes for a song, with repeats, a length and a volume, and a full disk.
set -euo pipefail
render=$1
work=$(mktemp -d /tmp/kestrova-render.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "render tool test: $*" >&2
    failures=$((failures + 1))
}
expect_status() { # STATUS COMMAND...
    local want=$1 got=0
    shift
    "$@" >"$work/out" 2>"$work/err" || got=$?
    [ "$got" = "$want" ] || fail "'$*' exited $got, not $want"
}
frames() { soxi -s "$1"; }
rms() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }

# A piano note of one second (two quarters at 96 ticks and 120 a minute).
printf 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x0d\0\x90\x3c\x64\x81\x40\x80\x3c\x40\0\xff\x2f\0' >"$work/note.mid"
printf '<html>404</html>' >"$work/html.mid"

expect_status 0 "$render" --version
[ "$(cat "$work/out")" = "kestrova-render 1.00" ] || fail "--version printed '$(cat "$work/out")'"
[ ! -s "$work/err" ] || fail "--version wrote to standard error"
for help in --help -h; do
    expect_status 0 "$render" "$help"
    grep -q "^usage: kestrova-render" "$work/out" || fail "$help printed no usage: '$(cat "$work/out")'"
    grep -q -- "-h, --help" "$work/out" || fail "the usage does not name -h and --help"
    [ ! -s "$work/err" ] || fail "$help wrote to standard error"
done

# Wrong arguments: status 2, the problem in one line on standard error, the usage after it.
# An unknown option is named as one wherever it stands, also last, with no value after it.
while IFS='|' read -r arguments problem; do
    # shellcheck disable=SC2086 # the arguments are split into words on purpose
    expect_status 2 "$render" $arguments
    [ "$(head -n1 "$work/err")" = "kestrova-render: $problem" ] ||
        fail "'$arguments' said '$(head -n1 "$work/err")', not '$problem'"
    grep -q "^usage: kestrova-render" "$work/err" || fail "'$arguments' printed no usage"
done <<EOF
|a MIDI file and a WAV file are needed
$work/note.mid|a MIDI file and a WAV file are needed
$work/note.mid $work/a.wav --volume 2001|the volume must be a whole number from -2000 to 2000
$work/note.mid $work/a.wav --volume loud|the volume must be a whole number from -2000 to 2000
$work/note.mid $work/a.wav --repeats -2|the repeats must be -1 or a whole number from 0
$work/note.mid $work/a.wav --seconds|--seconds needs a value
$work/note.mid $work/a.wav --start -1|the start must be a number of seconds from 0 to 21600
$work/note.mid $work/a.wav --rate 2.5|the rate must be a number from 0.5 to 2
$work/note.mid $work/a.wav --rate fast|the rate must be a number from 0.5 to 2
$work/note.mid $work/a.wav --tempo 2|unknown option --tempo
$work/note.mid $work/a.wav --bogus|unknown option --bogus
--bogus $work/note.mid $work/a.wav|unknown option --bogus
$work/note.mid --bogus $work/a.wav|unknown option --bogus
$work/note.mid $work/a.wav extra|too many arguments
EOF

expect_status 1 "$render" "$work/html.mid" "$work/html.wav"
grep -q "no MThd header" "$work/err" || fail "a refused file's reason is not on standard error"
[ ! -e "$work/html.wav" ] || fail "a refused file left a WAV file"
expect_status 1 "$render" "$work/missing.mid" "$work/missing.wav"

expect_status 0 "$render" "$work/note.mid" "$work/once.wav"
[ "$(soxi -r "$work/once.wav")" = 44100 ] && [ "$(soxi -c "$work/once.wav")" = 2 ] &&
    [ "$(soxi -b "$work/once.wav")" = 16 ] || fail "not 44.1 kHz stereo 16-bit"
once=$(frames "$work/once.wav")
# The song's second and its release tail, which dies away within seconds.
{ [ "$once" -gt 44100 ] && [ "$once" -lt $((44100 * 6)) ]; } || fail "a song of one second rendered $once frames"

expect_status 0 "$render" "$work/note.mid" "$work/twice.wav" --repeats 1
twice=$(frames "$work/twice.wav")
[ $((twice - once)) -eq 44100 ] || fail "a repeat added $((twice - once)) frames, not 44100"

expect_status 0 "$render" "$work/note.mid" "$work/forever.wav" --repeats -1
[ "$(frames "$work/forever.wav")" -eq 88200 ] || fail "repeating for ever without a length did not render two passes"

# A marked loop: a note each half second for a second and a half, the loop the
# middle half second (loopStart and loopEnd markers). Repeats count its passes.
printf 'MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x34\0\x90\x3c\x64\x30\x80\x3c\x40\x30\xff\x06\x09loopStart\0\x90\x3e\x64\x30\x80\x3e\x40\x30\xff\x06\x07loopEnd\0\x90\x40\x64\x30\x80\x40\x40\x30\xff\x2f\0' >"$work/loop.mid"
expect_status 0 "$render" "$work/loop.mid" "$work/loop0.wav"
expect_status 0 "$render" "$work/loop.mid" "$work/loop2.wav" --repeats 2
[ $(($(frames "$work/loop2.wav") - $(frames "$work/loop0.wav"))) -eq 44100 ] ||
    fail "two passes of a half-second loop did not add 44100 frames"
expect_status 0 "$render" "$work/loop.mid" "$work/loopforever.wav" --repeats -1
[ "$(frames "$work/loopforever.wav")" -eq 66150 ] ||
    fail "repeating a loop for ever did not render to its end and once more"

expect_status 0 "$render" "$work/note.mid" "$work/short.wav" --seconds 0.5
[ "$(frames "$work/short.wav")" -eq 22050 ] || fail "--seconds 0.5 did not render 22050 frames"

# Started halfway through its one note, the song strikes it again there; --seconds
# counts from the start. Twice as fast, two passes take a second.
expect_status 0 "$render" "$work/note.mid" "$work/from.wav" --start 0.5 --seconds 0.25
[ "$(frames "$work/from.wav")" -eq 11025 ] || fail "--seconds 0.25 after --start did not render 11025 frames"
awk -v r="$(rms "$work/from.wav")" 'BEGIN { exit !(r > 0.001) }' ||
    fail "the note held across --start 0.5 was not struck again"
expect_status 0 "$render" "$work/note.mid" "$work/fast.wav" --rate 2 --repeats -1
[ "$(frames "$work/fast.wav")" -eq 44100 ] || fail "two passes at --rate 2 did not render 44100 frames"

expect_status 0 "$render" "$work/note.mid" "$work/loud.wav" --seconds 1
expect_status 0 "$render" "$work/note.mid" "$work/quiet.wav" --seconds 1 --volume -600
awk -v l="$(rms "$work/loud.wav")" -v q="$(rms "$work/quiet.wav")" \
    'BEGIN { d = 20 * log(q / l) / log(10); exit !(d > -6.5 && d < -5.5) }' ||
    fail "--volume -600 did not lower the level by 6 dB"

# What is named like a song but cannot be one is refused at once with its reason,
# never read without end nor waited on: a FIFO with no writer, a directory, a
# device and a sparse gigabyte. A hang ends at the generous limit and fails.
mkfifo "$work/fifo.mid"
mkdir "$work/folder.mid"
ln -s /dev/zero "$work/zero.mid"
cp "$work/note.mid" "$work/huge.mid"
truncate -s 1G "$work/huge.mid"
while read -r name reason; do
    expect_status 1 timeout 60 "$render" "$work/$name" "$work/$name.wav" --seconds 1
    grep -q "$reason" "$work/err" || fail "$name was refused with '$(cat "$work/err")'"
    [ ! -e "$work/$name.wav" ] || fail "$name left a WAV file"
done <<'EOF'
fifo.mid is not a regular file
folder.mid is not a regular file
zero.mid is not a regular file
huge.mid larger than 8 MiB
EOF

# A full disk: every write is checked; the tool says so in one line, exits 1 and
# leaves no half-written WAV file behind.
status=0
(trap '' XFSZ && ulimit -f 64 && exec "$render" "$work/note.mid" "$work/full.wav" --seconds 5) \
    >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "a write past the file size limit exited $status, not 1"
[ "$(grep -c "cannot write $work/full.wav" "$work/err")" = 1 ] ||
    fail "a failed write was not reported in one line: $(cat "$work/err")"
[ ! -e "$work/full.wav" ] || fail "a failed render left its partial WAV file"
# A device in the WAV file's place is written to, and never removed.
expect_status 1 "$render" "$work/note.mid" /dev/full --seconds 1
grep -q "No space left on device" "$work/err" || fail "writing to /dev/full was not reported"
[ -c /dev/full ] || fail "/dev/full is gone"

[ "$failures" = 0 ]
