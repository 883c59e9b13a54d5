#pragma once

#include "smf_song.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace Smf {

// Why a file cannot be played, in words a user can act on.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Larger than any song a person writes; keeps a hostile file from taking the
// machine's memory (a song in memory takes about 16 bytes for each byte of its file).
inline constexpr std::size_t MaxFileBytes = 8 * 1024 * 1024;

// Reads a Standard MIDI File, or one inside a RIFF RMID wrapper. Forgives what
// real files get wrong and other players accept (a missing end of track, a
// track length past the end of the data, unknown chunks, odd meta lengths,
// running status across meta and system exclusive events); throws ReadError
// only for what cannot be played. Format 2 patterns play one after another.
Song ReadSong(std::span<const std::uint8_t> bytes);

// Reads a regular file of at most MaxFileBytes and hands it to ReadSong.
// Directories, FIFOs, devices and unreadable files are refused before any
// byte is read from them.
Song ReadSongFile(const std::string& path);

} // namespace Smf
