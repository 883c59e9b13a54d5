#!/usr/bin/env python3
"""Composes the example songs in examples/, byte by byte.

Three short Standard MIDI Files of traditional tunes, arranged here: two titled
in Japanese (stored in Shift_JIS, as such files usually are) and one in ASCII.

    python3 scripts/compose-examples.py            # writes examples/*.mid
    python3 scripts/compose-examples.py --check    # fails if they differ from the files
"""
import pathlib
import struct
import sys

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"
DIVISION = 96  # ticks per quarter note
Q, H, E, W = DIVISION, 2 * DIVISION, DIVISION // 2, 4 * DIVISION
NOTE = {n: i for i, n in enumerate("C C# D D# E F F# G G# A A# B".split())}


def pitch(name):
    """'C4' is middle C, 60."""
    return 12 * (int(name[-1]) + 1) + NOTE[name[:-1]]


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def chunk(kind, body):
    return kind + struct.pack(">I", len(body)) + body


def header(fmt, tracks):
    return chunk(b"MThd", struct.pack(">HHH", fmt, tracks, DIVISION))


class Track:
    """Events at absolute ticks, written out in time order with delta times."""

    def __init__(self):
        self.events = []  # (tick, order, bytes)

    def meta(self, tick, kind, data):
        self.events.append((tick, 0, bytes([0xFF, kind]) + vlq(len(data)) + data))

    def tempo(self, tick, bpm):
        self.meta(tick, 0x51, (60_000_000 // bpm).to_bytes(3, "big"))

    def program(self, tick, channel, number, volume):
        self.events.append((tick, 1, bytes([0xC0 | channel, number])))
        self.events.append((tick, 1, bytes([0xB0 | channel, 7, volume])))

    def note(self, tick, channel, key, length, velocity=88):
        # Note-offs sort before note-ons at the same tick, so repeated notes re-strike.
        self.events.append((tick, 2, bytes([0x90 | channel, key, velocity])))
        self.events.append((tick + length - 4, 0, bytes([0x80 | channel, key, 64])))

    def melody(self, tick, channel, notes, velocity=88):
        """notes: 'C4:Q D4:E R:Q ...'; R is a rest. Returns the tick after the last."""
        lengths = {"W": W, "H": H, "Q": Q, "E": E, "DQ": Q + E}
        for token in notes.split():
            name, length = token.split(":")
            if name != "R":
                self.note(tick, channel, pitch(name), lengths[length], velocity)
            tick += lengths[length]
        return tick

    def bytes(self):
        body, now = b"", 0
        for tick, _, event in sorted(self.events, key=lambda e: (e[0], e[1])):
            body += vlq(tick - now) + event
            now = tick
        return chunk(b"MTrk", body + vlq(0) + b"\xFF\x2F\x00")


def twinkle():
    """きらきら星: melody on a music box, bass on a piano, one track."""
    t = Track()
    t.meta(0, 0x03, "きらきら星".encode("shift_jis"))
    t.tempo(0, 112)
    t.program(0, 0, 10, 110)  # music box
    t.program(0, 1, 0, 90)  # piano
    end = t.melody(0, 0, "C5:Q C5:Q G5:Q G5:Q A5:Q A5:Q G5:H "
                         "F5:Q F5:Q E5:Q E5:Q D5:Q D5:Q C5:H")
    t.melody(0, 1, "C3:H E3:H F3:H E3:H D3:H C3:H G2:H C3:H", 70)
    assert end == 8 * H
    return header(0, 1) + t.bytes()


def frogs():
    """かえるのうた: sung as a round, the second voice two bars behind."""
    conductor = Track()
    conductor.meta(0, 0x03, "かえるのうた".encode("shift_jis"))
    conductor.tempo(0, 144)
    tune = ("C4:Q D4:Q E4:Q F4:Q E4:Q D4:Q C4:H "
            "E4:Q F4:Q G4:Q A4:Q G4:Q F4:Q E4:H "
            "C4:H C4:H C4:H C4:H "
            "C4:E C4:E D4:E D4:E E4:E E4:E F4:E F4:E E4:Q D4:Q C4:H")
    voices = []
    for channel, (instrument, transpose, start) in enumerate([(73, 12, 0), (71, 0, 2 * W)]):
        voice = Track()
        voice.meta(0, 0x03, ("flute" if channel == 0 else "clarinet").encode("ascii"))
        voice.program(0, channel, instrument, 100)
        shifted = " ".join(
            n if n.startswith("R") else
            f"{n.split(':')[0][:-1]}{int(n.split(':')[0][-1]) + transpose // 12}:{n.split(':')[1]}"
            for n in tune.split())
        voice.melody(start, channel, shifted)
        voices.append(voice)
    return header(1, 3) + conductor.bytes() + b"".join(v.bytes() for v in voices)


def ode_to_joy():
    """Ode to Joy: strings and a walking bass, a conductor track with the title."""
    conductor = Track()
    conductor.meta(0, 0x03, b"Ode to Joy")
    conductor.tempo(0, 132)
    melody = Track()
    melody.program(0, 0, 48, 105)  # strings
    melody.melody(0, 0, "E5:Q E5:Q F5:Q G5:Q G5:Q F5:Q E5:Q D5:Q "
                        "C5:Q C5:Q D5:Q E5:Q E5:DQ D5:E D5:H "
                        "E5:Q E5:Q F5:Q G5:Q G5:Q F5:Q E5:Q D5:Q "
                        "C5:Q C5:Q D5:Q E5:Q D5:DQ C5:E C5:H")
    bass = Track()
    bass.program(0, 1, 32, 95)  # acoustic bass
    bass.melody(0, 1, "C3:H C3:H C3:H G2:H A2:H E2:H G2:H G2:H "
                      "C3:H C3:H C3:H G2:H A2:H G2:H C3:H C3:H")
    return header(1, 3) + conductor.bytes() + melody.bytes() + bass.bytes()


SONGS = {"twinkle.mid": twinkle, "frogs.mid": frogs, "ode-to-joy.mid": ode_to_joy}


def main():
    check = sys.argv[1:] == ["--check"]
    stale = []
    for name, compose in SONGS.items():
        path = EXAMPLES / name
        data = compose()
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(name)
        else:
            EXAMPLES.mkdir(exist_ok=True)
            path.write_bytes(data)
    if stale:
        sys.exit("out of date, run scripts/compose-examples.py: " + ", ".join(stale))


if __name__ == "__main__":
    main()
