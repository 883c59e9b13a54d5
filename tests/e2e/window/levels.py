#!/usr/bin/env python3
"""levels.py COMMAND RECORDING ARGS...

Reads a raw recording of the sink's monitor (signed 16-bit little-endian,
stereo, 44100 Hz) and answers one question about it, in milliseconds or dB:

  onset FILE FROM_MS            ms from FROM_MS to the first sound (prints -1 if none)
  silence FILE FROM_MS          ms from FROM_MS until the last sound (0 if already silent)
  rms FILE FROM_MS TO_MS        RMS level of that stretch, in dBFS
  envelope-match FILE A_MS B_MS LENGTH_MS
                                correlation of the loudness envelopes of two stretches
                                (1.0: the same music, whatever the volume)
"""
import array
import math
import sys

RATE = 44100
# -50 dBFS: well above the null sink's digital silence, far below any note.
SOUND = 32768 * 10 ** (-50 / 20)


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


def silence(data, start):
    last = index(start)
    for i in range(index(start), len(data)):
        if data[i] > SOUND:
            last = i
    return (last - index(start)) * 1000 / RATE


def rms(data, start, end):
    part = data[index(start):index(end)]
    if not part:
        return -200.0
    power = sum(x * x for x in part) / len(part)
    return 10 * math.log10(power / 32768 ** 2) if power else -200.0


def envelope(data, start, length, step_ms=50):
    return [rms(data, start + k * step_ms, start + (k + 1) * step_ms)
            for k in range(int(length // step_ms))]


def correlation(a, b):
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
    elif command == "envelope-match":
        a, b, length = numbers
        print(f"{correlation(envelope(data, a, length), envelope(data, b, length)):.2f}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
