#pragma once

#include <optional>
#include <string>
#include <vector>

namespace FluidSynthService {

// Where Debian, Fedora and Arch install a General MIDI SoundFont, the
// system's chosen default first.
std::vector<std::string> DefaultSoundFontPaths();

// The first of `candidates` that is a readable regular file.
std::optional<std::string> FindSoundFont(const std::vector<std::string>& candidates);

} // namespace FluidSynthService
