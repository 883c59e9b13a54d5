#!/usr/bin/env python3
"""record-monitor.py SOURCE RECORDING START

Records the PulseAudio source SOURCE (a sink's monitor) with parec into
RECORDING: signed 16-bit little-endian, stereo, 44100 Hz. Writes START once the
first bytes arrive and again, if better, at every read until it is ended with
SIGTERM: its first line is the moment the recording's first frame was heard, in
nanoseconds on CLOCK_MONOTONIC, the clock the program stamps its actions with;
its second line is how far, in milliseconds, the recording's own time line fell
behind that clock by its end (frames lost to a recorder that could not keep up;
0 when none were).

Each read that brings the recording to N bytes shows that its last frame was
heard no later than the read, so the first frame was heard no later than
(time of the read - N / bytes per second). Deliveries are only ever late, never
early, so the smallest of these over all reads is the closest estimate: later
than the truth by no more than the least delivery delay seen (the monitor's
latency, about 10 ms, which makes every onset measured from it look that much
later, never earlier).
"""
import os
import signal
import subprocess
import sys
import time

BYTES_PER_SECOND = 44100 * 2 * 2
RECENT_NS = 1_000_000_000  # the reads that judge the time line at the end


def write_atomically(path, text):
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


def main():
    source, recording, start_path = sys.argv[1:]
    parec = subprocess.Popen(
        ["parec", "-d", source, "--raw", "--format=s16le", "--rate=44100", "--channels=2",
         "--latency-msec=10"], stdout=subprocess.PIPE)
    ending = False

    def end(*_):
        nonlocal ending
        ending = True
        parec.terminate()

    signal.signal(signal.SIGTERM, end)
    start = None
    recent = []  # (time of read, estimate) over the last RECENT_NS
    total = 0
    with open(recording, "wb") as out:
        while True:
            try:
                chunk = os.read(parec.stdout.fileno(), 65536)
            except InterruptedError:
                continue
            now = time.monotonic_ns()
            if not chunk:
                break
            out.write(chunk)
            out.flush()
            total += len(chunk)
            estimate = now - total * 1_000_000_000 // BYTES_PER_SECOND
            recent = [(t, e) for t, e in recent if now - t < RECENT_NS] + [(now, estimate)]
            if start is None or estimate < start:
                start = estimate
                if not ending:
                    write_atomically(start_path, f"{start}\n0\n")
    parec.wait()
    if start is None:
        sys.exit("parec delivered nothing")
    slip = min(e for _, e in recent) - start
    write_atomically(start_path, f"{start}\n{slip // 1_000_000}\n")


if __name__ == "__main__":
    main()
