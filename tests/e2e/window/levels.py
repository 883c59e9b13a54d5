#!/usr/bin/env python3
"""levels.py COMMAND RECORDING ARGS...

Reads a raw recording of the sink's monitor (signed 16-bit little-endian,
stereo, 44100 Hz) and answers one question about it, in milliseconds or dB:

  onset FILE FROM_MS            ms from FROM_MS to the first sound (prints -1 if none)
  silence FILE FROM_MS TO_MS    ms from FROM_MS until the last sound before TO_MS (0 if silent)
  rms FILE FROM_MS TO_MS        RMS level of that stretch, in dBFS
  longest-gap FILE FROM_MS TO_MS
                                ms of the longest silent stretch between FROM_MS and TO_MS:
                                an output that could not keep up leaves one a period long
  where-in FILE A_MS A_LENGTH_MS B_MS B_LENGTH_MS
                                where in the stretch A the music of stretch B is found,
                                in ms from A's start: the shift at which their loudness
                                envelopes match best, whatever the volume
"""
import array
import math
import sys

RATE = 44100
# -70 dBFS: the null sink's silence is digital zero, and a song's first soft
# notes at the volume bar's left end stay near -50 dBFS.
SOUND = 32768 * 10 ** (-70 / 20)


def frames(path):
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    # Loudest channel of each frame.
    return [max(abs(samples[i]), abs(samples[i + 1])) for i in range(0, len(samples) - 1, 2)]


def index(ms):
    return int(float(ms) * RATE / 1000)


def onset(data, start):
    for i in range(index(start), len(data)):
        if data[i] > SOUND:
            return (i - index(start)) * 1000 / RATE
    return -1


def silence(data, start, end):
    last = index(start)
    for i in range(index(start), min(index(end), len(data))):
        if data[i] > SOUND:
            last = i
    return (last - index(start)) * 1000 / RATE


def rms(data, start, end):
    part = data[index(start):index(end)]
    if not part:
        return -200.0
    power = sum(x * x for x in part) / len(part)
    return 10 * math.log10(power / 32768 ** 2) if power else -200.0


def longest_gap(data, start, end):
    longest = run = 0
    for i in range(index(start), min(index(end), len(data))):
        run = run + 1 if data[i] <= SOUND else 0
        longest = max(longest, run)
    return longest * 1000 / RATE


def envelope(data, start, length, step_ms=50):
    return [rms(data, start + k * step_ms, start + (k + 1) * step_ms)
            for k in range(int(length // step_ms))]


def correlation(a, b):
    # A stretch of digital silence in the middle of music is a dropout of the
    # recording or the output, not part of the song: it is left out.
    pairs = [(x, y) for x, y in zip(a, b) if x > -200 and y > -200]
    if len(pairs) < 2:
        return 0.0
    a, b = [x for x, _ in pairs], [y for _, y in pairs]
    ma, mb = sum(a) / len(a), sum(b) / len(b)
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    va = math.sqrt(sum((x - ma) ** 2 for x in a))
    vb = math.sqrt(sum((y - mb) ** 2 for y in b))
    return cov / (va * vb) if va and vb else 0.0


def main():
    command, path, *args = sys.argv[1:]
    data = frames(path)
    numbers = [float(a) for a in args]
    if command == "onset":
        print(f"{onset(data, *numbers):.0f}")
    elif command == "silence":
        print(f"{silence(data, *numbers):.0f}")
    elif command == "rms":
        print(f"{rms(data, *numbers):.1f}")
    elif command == "longest-gap":
        print(f"{longest_gap(data, *numbers):.1f}")
    elif command == "where-in":
        a, a_length, b, b_length = numbers
        second = envelope(data, b, b_length)
        shifts = range(-100, int(a_length - b_length) + 1, 10)
        print(max(shifts, key=lambda shift: correlation(envelope(data, a + shift, b_length), second)))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
