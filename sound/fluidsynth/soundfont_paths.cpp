/*
 * Finds the SoundFont to load: a chosen path or the list of common install places, then the first
 * that exists as a readable regular file; LooksLikeSoundFont checks a file's header on its own.
 */
#include "soundfont_paths.h"

#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace FluidSynthService {

std::vector<std::string> DefaultSoundFontPaths() {
    return {
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/soundfonts/default.sf2",
        "/usr/share/soundfonts/FluidR3_GM.sf2", "/usr/share/soundfonts/FluidR3_GM2-2.sf2",
        "/usr/share/sounds/sf2/FluidR3_GS.sf2", "/usr/share/soundfonts/FluidR3_GS.sf2",
    };
}

std::vector<std::string> SoundFontCandidates(const char* chosen) {
    // A null or empty choice counts as none.
    if (chosen && *chosen)
        return {chosen};
    return DefaultSoundFontPaths();
}

bool LooksLikeSoundFont(const std::string& path) {
    char start[12] = {};
    std::ifstream file(path, std::ios::binary);
    // A file shorter than the 12 header bytes is not a SoundFont.
    if (!file.read(start, sizeof start))
        return false;
    // A RIFF file of SoundFont banks; FluidSynth may also read DLS banks.
    return std::memcmp(start, "RIFF", 4) == 0 &&
           (std::memcmp(start + 8, "sfbk", 4) == 0 || std::memcmp(start + 8, "DLS ", 4) == 0);
}

std::optional<std::string> FindSoundFont(const std::vector<std::string>& candidates) {
    for (const auto& path : candidates) {
        struct stat info {};
        // stat follows symbolic links, so a link to a readable regular file is accepted.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(path.c_str(), R_OK) == 0)
            return path;
    }
    return std::nullopt;
}

} // namespace FluidSynthService
