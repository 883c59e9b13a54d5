#pragma once

#include <optional>
#include <string>
#include <vector>

namespace FluidSynthService {

// Where Debian, Fedora and Arch install a General MIDI SoundFont, the
// system's chosen default first.
std::vector<std::string> DefaultSoundFontPaths();

// The SoundFonts to try: the one the user chose (KESTROVA_SOUNDFONT) alone when
// there is one, so that a wrong choice is reported instead of passed over;
// otherwise the system's.
std::vector<std::string> SoundFontCandidates(const char* chosen);

// True when the file starts as a SoundFont 2 does: what can be told without
// reading its presets.
bool LooksLikeSoundFont(const std::string& path);

// The first of `candidates` that is a readable regular file.
std::optional<std::string> FindSoundFont(const std::vector<std::string>& candidates);

} // namespace FluidSynthService
