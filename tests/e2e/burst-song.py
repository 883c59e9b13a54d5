#!/usr/bin/env python3
"""burst-song.py NOTES OUT [--at SECONDS] [--held SECONDS]

Writes a Standard MIDI File with a burst of NOTES note-ons at one instant, as the
densest "black MIDI" files have: an organ note starts at once on channel 16 and
sounds throughout; at SECONDS (default 1) NOTES note-ons start together, spread
over the other fifteen channels (the drum channel left out) and their keys; all
of them end together HELD seconds later (default 3), and the organ note one
second after that. 120 beats a minute, 480 ticks a beat: 960 ticks a second.
"""
import argparse
import struct

TICKS_PER_SECOND = 960
HELD_CHANNEL = 15
BURST_CHANNELS = [c for c in range(16) if c not in (9, HELD_CHANNEL)]
KEYS = range(36, 96)


def number(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def song(notes, at, held):
    start = round(at * TICKS_PER_SECOND)
    end = start + round(held * TICKS_PER_SECOND)
    events = [(0, bytes([0xC0 | c, 0])) for c in BURST_CHANNELS]
    events.append((0, bytes([0xC0 | HELD_CHANNEL, 19])))
    events.append((0, bytes([0x90 | HELD_CHANNEL, 48, 90])))
    burst = [(BURST_CHANNELS[i % len(BURST_CHANNELS)], KEYS[(i // len(BURST_CHANNELS)) % len(KEYS)])
             for i in range(notes)]
    events += [(start, bytes([0x90 | c, key, 100])) for c, key in burst]
    events += [(end, bytes([0x80 | c, key, 64])) for c, key in burst]
    events.append((end + TICKS_PER_SECOND, bytes([0x80 | HELD_CHANNEL, 48, 64])))

    track = bytearray()
    now = 0
    for tick, message in events:
        track += number(tick - now) + message
        now = tick
    track += b"\x00\xff\x2f\x00"
    header = struct.pack(">4sIHHH", b"MThd", 6, 0, 1, 480)
    return header + struct.pack(">4sI", b"MTrk", len(track)) + bytes(track)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[2])
    parser.add_argument("notes", type=int)
    parser.add_argument("out")
    parser.add_argument("--at", type=float, default=1.0)
    parser.add_argument("--held", type=float, default=3.0)
    arguments = parser.parse_args()
    with open(arguments.out, "wb") as out:
        out.write(song(arguments.notes, arguments.at, arguments.held))


if __name__ == "__main__":
    main()
