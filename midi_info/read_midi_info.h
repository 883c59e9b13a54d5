#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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
// the file is missing, hidden or holds no header. A title that is not UTF-8 is
// read in the code page of the user's locale.
MidiInfo ReadMidiInfo(const std::string& path);

// The same with the locale given, e.g. "ja_JP.UTF-8" or "C".
MidiInfo ReadMidiInfo(const std::string& path, std::string_view locale);

// The same for bytes already in memory.
MidiInfo MidiInfoFromBytes(std::span<const std::byte> data, std::string_view locale);

} // namespace Module1
