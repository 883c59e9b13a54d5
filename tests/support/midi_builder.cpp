/*
 * Turns numbers into big-endian or variable-length bytes and builds every chunk and event from
 * them. A chunk's declared length is therefore always the size of the body it was given.
 */
#include "support/midi_builder.h"

namespace midi_builder {

std::string Word16(unsigned value) {
    return {static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Word32(unsigned long value) {
    return Word16(static_cast<unsigned>(value >> 16 & 0xFFFF)) +
           Word16(static_cast<unsigned>(value & 0xFFFF));
}

// Builds from the low seven bits up and puts each higher group in front with its high bit set. For
// example, 200 gives 48, then 200 >> 7 = 1 is inserted as 81, giving 81 48; 0 gives the single
// byte 00.
std::string VariableLength(unsigned long value) {
    std::string bytes(1, static_cast<char>(value & 0x7F));
    while (value >>= 7) {
        bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    }
    return bytes;
}

std::string Chunk(std::string_view id, std::string_view body) {
    return std::string(id) + Word32(body.size()) + std::string(body);
}

std::string Header(unsigned format, unsigned tracks, unsigned division) {
    return Chunk("MThd", Word16(format) + Word16(tracks) + Word16(division));
}

std::string Track(std::string_view events) {
    return Chunk("MTrk", events);
}

std::string Meta(unsigned type, std::string_view data) {
    return std::string{'\0', '\xFF', static_cast<char>(type)} + VariableLength(data.size()) +
           std::string(data);
}

std::string Text(std::string_view text) {
    return Meta(0x01, text);
}
std::string Name(std::string_view name) {
    return Meta(0x03, name);
}

std::string Notes(unsigned count) {
    std::string events;
    for (unsigned i = 0; i < count; ++i) {
        const char key = static_cast<char>(48 + i % 24);
        // Eight bytes a pair: a note on at delta 0, then its note off after a delta of 0x60. The
        // keys cycle from 48 to 71.
        events += std::string{'\0', '\x90', key, '\x64', '\x60', '\x80', key, '\x40'};
    }
    return events;
}

std::string EndOfTrack() {
    return Meta(0x2F, "");
}

} // namespace midi_builder
