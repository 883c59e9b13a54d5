#pragma once

// Small helpers that spell out MIDI file bytes in tests, held in std::string.

#include <string>
#include <string_view>

namespace midi_builder {

std::string Word16(unsigned value);
std::string Word32(unsigned long value);
std::string VariableLength(unsigned long value);

// id, a four-byte big-endian length, then the body.
std::string Chunk(std::string_view id, std::string_view body);
std::string Header(unsigned format, unsigned tracks, unsigned division);
std::string Track(std::string_view events);

// Events at delta time 0.
std::string Meta(unsigned type, std::string_view data);
std::string Text(std::string_view text); // FF 01
std::string Name(std::string_view name); // FF 03
std::string Notes(unsigned count);       // note on and off pairs, no FF byte in them
std::string EndOfTrack();

} // namespace midi_builder
