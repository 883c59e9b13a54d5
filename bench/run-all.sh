#!/usr/bin/env bash
# Runs every benchmark in bench/ from the release tree against its baseline, keeps
# each one's output in build-release/bench/NAME.txt, and writes docs/benchmarks.md
# from the "@summary" lines they print. BENCH_NOTE adds a line to the report.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-lib.sh
# The players compared against, installed only when missing; nothing is removed.
./scripts/install-deps.sh bench ||
    echo "note: the benchmarks whose tools are missing say so and are skipped"
cmake --preset release >/dev/null
mkdir -p "$raw"

load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date -u '+%Y-%m-%d %H:%M UTC')
names=()
results=()
for b in bench/*.bench.sh; do
    name=$(basename "$b" .bench.sh)
    names+=("$name")
    echo "== $name"
    status=0
    bash "$b" 2>&1 | tee "$raw/$name.txt" || status=$?
    case $status in
        0) results+=("$name|ran") ;;
        77) results+=("$name|skipped: $(grep -m1 '^skipped:' "$raw/$name.txt" | cut -c10-)") ;;
        *) results+=("$name|failed (status $status), see $raw/$name.txt") ;;
    esac
done
load_at_end=$(cut -d' ' -f1-3 /proc/loadavg)

report=docs/benchmarks.md
{
    echo "# Benchmarks"
    echo
    echo "Written by \`make bench\` (bench/run-all.sh) on $started, at commit" \
        "$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . ':!docs' || echo ', with changes not yet committed')."
    echo "Run \`make bench\` again to measure anew; each benchmark's raw output stays in" \
        "\`build-release/bench/\`, which is not committed."
    echo
    echo "- CPU: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores"
    echo "- load average (1, 5, 15 min): $load_at_start at the start, $load_at_end at the end"
    echo "- build: build-release/ (CMake preset \`release\`, CMAKE_BUILD_TYPE=Release)"
    [ -n "${BENCH_NOTE:-}" ] && echo "- note: $BENCH_NOTE"
    echo
    echo "Figures are medians, with the smallest and largest value in brackets; the ratio is"
    echo "Kestrova's median over the baseline's."
    echo
    echo "| figure | Kestrova | baseline | ratio | goal | met? |"
    echo "|---|---|---|---|---|---|"
    for name in "${names[@]}"; do cat "$raw/$name.txt"; done | awk -F'\t' '$1 == "@summary" {
        printf "| %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6, $7 }'
    echo
    echo "| benchmark | outcome |"
    echo "|---|---|"
    for r in "${results[@]}"; do echo "| ${r%%|*} | ${r#*|} |"; done
    cat <<'HOW'

## How each figure is measured

- **Start-up**: from spawning the process until the X server maps its top-level window,
  seen as the server's own MapNotify on the root window (`bench/time-to-map.py`): the same
  event for every program and no polling interval. The baseline is the program's own
  window, its nine controls, texts, size and the folder's file list, over a music system
  that does nothing and without the session bus (`bench/same_controls_window.cpp`): what
  the toolkit itself needs to show this window. They start in turn on a private Xvfb and
  PulseAudio null sink. Three more windows start in the same rounds, for scale: an empty
  Qt window of the same size (`bench/bare_window.cpp`), the same with one line of text
  (the fonts any window with words in it loads), and the empty window linked to the
  synthesizer's libraries (`bare_window_synth_libs`), what loading them before `main`
  costs; the program loads them only once its window is up, on the thread that makes its
  synthesizer, and tries the output in a copy of itself meanwhile. The same-controls
  window linked to them is a fourth.
- **Idle**: the window open in `examples/`, nothing played, spells of 10 s; CPU from
  utime + stime of `/proc/PID/stat`, the stream's state from `pactl list sink-inputs`.
  The baseline is `fluidsynth -a pulseaudio -is` with the same SoundFont, idle on the same server.
- **Synthesis**: the first 60 s of `tests/corpus/dense_bartok_concerto_cc0.mid`, cut by
  `bench/first-seconds.py`, into a WAV file by `kestrova-render`, `fluidsynth -F` and
  `timidity -Ow` with the same SoundFont; CPU seconds (user + system) and peak resident
  memory from getrusage() of each finished child.
- **PLAY to first sound**: `bench/play_latency_bench` in fresh processes, first with the
  machine otherwise idle, then with a busy loop holding one core: from the click to the first
  audible buffer handed to PulseAudio (goals) and to that sound on the sink's monitor (ratio,
  against `fluidsynth -a pulseaudio -ni` from its start to its sound on the same monitor).
- **Bursts**: `bench/burst_callback_bench` plays songs that start 1,000, 10,000 and
  100,000 note-ons at one instant over fifteen channels (`tests/e2e/burst-song.py`) as PLAY
  plays them, rendered offline in periods of the live output's size (512 frames, 11.6 ms),
  and times every period's render on the rendering thread's CPU clock, over 5 rounds. The
  figure is the longest period once each period is taken at the least it took in any round:
  the song asks the same work of a period every round, while the virtual machine's lent-out
  cores are charged to whichever period they fall in (up to 76 ms in periods with nothing to
  do). Each round's own longest stands beside it. The same songs with every note-on handed
  to the synthesizer run in the same rounds.
- **File list** and **ReadMidiInfo**: `bench/file_list_bench` and `bench/read_midi_info_bench`,
  medians only.
HOW
} >"$report"
echo "== wrote $report"
# A benchmark that broke fails the run, once the report says which.
! printf '%s\n' "${results[@]}" | grep -q '|failed'
