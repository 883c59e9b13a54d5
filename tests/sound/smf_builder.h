/*
 * Builds the bytes of Standard MIDI Files, piece by piece, so tests can feed a reader both exact
 * and deliberately damaged input. Each function returns a fresh Bytes vector, and larger pieces
 * are made by joining smaller ones with Concat. A chunk is a four-character ID, a four-byte
 * big-endian length and a body. An event is a variable-length delta followed by a message, and a
 * track wraps its events in an MTrk chunk. Rmid wraps a finished file in a RIFF container, and
 * WriteFile puts bytes on disk; no state is shared between calls.
 */
#pragma once

// Small pieces of Standard MIDI Files for tests: a chunk, a track, an event.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace SmfBuilder {

using Bytes = std::vector<std::uint8_t>;

// Joins the parts in the order given; an empty list yields an empty vector.
inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Emits the low `bytes` bytes of value, most significant first, and silently drops higher bytes:
// BigEndian(0x01020304, 2) gives 03 04.
inline Bytes BigEndian(std::uint32_t value, int bytes) {
    Bytes out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}

// Seven bits go in each byte, most significant group first, with the top bit set on every byte but
// the last. For example, 200 first stores 0x48, then the shift leaves 1, which is inserted in
// front as 0x81, giving 81 48. Zero yields the single byte 00.
inline Bytes VarLen(std::uint32_t value) {
    Bytes out{static_cast<std::uint8_t>(value & 0x7F)};
    while (value >>= 7)
        out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return out;
}

// Lets a test state a length that differs from the body's real size, so that miscounted chunks can
// be modelled.
inline Bytes ChunkClaiming(std::string_view id, std::uint32_t declaredLength, const Bytes& body) {
    return Concat({Text(id), BigEndian(declaredLength, 4), body});
}

inline Bytes Chunk(std::string_view id, const Bytes& body) {
    return ChunkClaiming(id, static_cast<std::uint32_t>(body.size()), body);
}

inline Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    return Chunk("MThd",
                 Concat({BigEndian(format, 2), BigEndian(tracks, 2), BigEndian(division, 2)}));
}

// An event with its delta time.
inline Bytes At(std::uint32_t delta, const Bytes& message) {
    return Concat({VarLen(delta), message});
}

// Meta events are laid out as FF, the type, a variable-length size and the data.
inline Bytes Meta(std::uint8_t type, const Bytes& data) {
    return Concat({{0xFF, type}, VarLen(static_cast<std::uint32_t>(data.size())), data});
}
inline Bytes EndOfTrack() {
    return Meta(0x2F, {});
}
inline Bytes Tempo(std::uint32_t microsecondsPerQuarter) {
    return Meta(0x51, BigEndian(microsecondsPerQuarter, 3));
}
inline Bytes Marker(std::string_view text) {
    return Meta(0x06, Text(text));
}
inline Bytes PortPrefix(std::uint8_t port) {
    return Meta(0x21, {port});
}
// The channel is ORed into the status byte without masking, so callers must keep it within 0..15.
inline Bytes NoteOn(int channel, int key, int velocity) {
    return {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key),
            static_cast<std::uint8_t>(velocity)};
}
inline Bytes NoteOff(int channel, int key) {
    return {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0x40};
}
inline Bytes Program(int channel, int program) {
    return {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(program)};
}
inline Bytes Controller(int channel, int controller, int value) {
    return {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(controller),
            static_cast<std::uint8_t>(value)};
}
// Splits a 14-bit value into its low seven bits and then the rest; for example, 8192 becomes 00
// 40.
inline Bytes PitchBend(int channel, int value) {
    return {static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(value & 0x7F),
            static_cast<std::uint8_t>(value >> 7)};
}
// Only the F0 and the length are added, so a payload that should end in F7 must include that byte
// itself.
inline Bytes Sysex(const Bytes& payload) {
    return Concat({{0xF0}, VarLen(static_cast<std::uint32_t>(payload.size())), payload});
}

inline Bytes Track(std::initializer_list<Bytes> events) {
    return Chunk("MTrk", Concat(events));
}

// An event at a tick from the track's start, for TrackAt.
struct Timed {
    std::uint32_t tick;
    Bytes event;
};

// A track of `events` in time order (those at one tick in the order given),
// ending at `endTick`.
inline Bytes TrackAt(std::vector<Timed> events, std::uint32_t endTick) {
    // The stable sort keeps the given order for events on the same tick. Deltas are unsigned
    // differences from the previous tick, so endTick must not be earlier than the last event's
    // tick.
    std::stable_sort(events.begin(), events.end(),
                     [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
    Bytes body;
    std::uint32_t last = 0;
    for (const auto& timed : events) {
        body = Concat({body, At(timed.tick - last, timed.event)});
        last = timed.tick;
    }
    return Chunk("MTrk", Concat({body, At(endTick - last, EndOfTrack())}));
}

// A format 0 file of one track.
inline Bytes Song(std::initializer_list<Bytes> events, std::uint16_t division = 96) {
    return Concat({Header(0, 1, division), Track(events)});
}

// RIFF lengths are little-endian, unlike those in the MIDI file. The RIFF size counts the four
// bytes of "RMID" plus the whole data chunk: a 30-byte MIDI file gives a 38-byte data chunk and a
// RIFF size of 42.
inline Bytes Rmid(const Bytes& smf) {
    auto littleEndian = [](std::uint32_t v) {
        return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    };
    Bytes data = Concat({Text("data"), littleEndian(static_cast<std::uint32_t>(smf.size())), smf});
    return Concat({Text("RIFF"), littleEndian(static_cast<std::uint32_t>(4 + data.size())),
                   Text("RMID"), data});
}

// The stream is a temporary that is closed at the end of the statement, and a failure to open or
// write it is not reported.
inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

} // namespace SmfBuilder
