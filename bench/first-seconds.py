#!/usr/bin/env python3
"""first-seconds.py SONG SECONDS OUT

Writes the first SECONDS of the Standard MIDI File SONG to OUT: every track cut
at the same moment, found through the song's tempo changes, and closed with an
end of track there. Events are kept byte for byte, so running status holds.
Players with no option to stop early then render the same music as one told to.
"""
import struct
import sys


def chunks(data):
    at = 14
    while at + 8 <= len(data):
        kind, length = data[at:at + 4], struct.unpack(">I", data[at + 4:at + 8])[0]
        yield kind, data[at + 8:at + 8 + length]
        at += 8 + length


def number(data, at):
    value = 0
    while True:
        value, at = (value << 7) | (data[at] & 0x7F), at + 1
        if not data[at - 1] & 0x80:
            return value, at


def events(track):
    """(tick, start, tempo or None) of each event."""
    at, tick, status = 0, 0, 0
    while at < len(track):
        start = at
        delta, at = number(track, at)
        tick += delta
        if track[at] & 0x80:
            status, at = track[at], at + 1
        tempo = None
        if status == 0xFF:
            kind, (length, at) = track[at], number(track, at + 1)
            if kind == 0x51:
                tempo = int.from_bytes(track[at:at + 3], "big")
            at += length
            status = 0  # meta and system events cancel running status
        elif status in (0xF0, 0xF7):
            length, at = number(track, at)
            at += length
            status = 0
        else:
            at += 1 if status & 0xF0 in (0xC0, 0xD0) else 2
        yield tick, start, tempo


def variable(value):
    out = [value & 0x7F]
    while value := value >> 7:
        out.insert(0, 0x80 | value & 0x7F)
    return bytes(out)


def main():
    song, seconds, out = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    data = open(song, "rb").read()
    division = struct.unpack(">H", data[12:14])[0]
    tracks = [body for kind, body in chunks(data) if kind == b"MTrk"]
    tempos = sorted((tick, tempo) for track in tracks
                    for tick, _, tempo in events(track) if tempo)
    # The tick at which SECONDS have passed, starting at 120 beats a minute.
    tick, tempo, time = 0, 500000, 0.0
    for change, new in tempos + [(float("inf"), None)]:
        span = (change - tick) * tempo / 1e6 / division
        if time + span >= seconds:
            cut = tick + int((seconds - time) * 1e6 * division / tempo)
            break
        tick, tempo, time = change, new, time + span
    with open(out, "wb") as file:
        file.write(data[:14])
        for track in tracks:
            body, last = track, 0
            for at, start, _ in events(track):
                if at >= cut:
                    body = track[:start] + variable(cut - last) + b"\xff\x2f\x00"
                    break
                last = at
            file.write(b"MTrk" + struct.pack(">I", len(body)) + body)


if __name__ == "__main__":
    main()
