#pragma once

#include <cstdint>
#include <string>

namespace Module1 {

// What a MIDI file tells about itself without being played.
struct MidiInfo {
    std::int16_t Format = 0;
    std::int16_t Tracks = 0;
    std::int16_t Division = 0;
    std::string Title; // UTF-8; may hold zero bytes

    bool operator==(const MidiInfo&) const = default;
};

// The header words and the title of the file at path; the empty record when
// the file is missing, hidden or holds no header.
MidiInfo ReadMidiInfo(const std::string& path);

} // namespace Module1
