#pragma once

#include "sound/music_service.h"

#include <string>

namespace FluidSynthService {

// Reads MIDI files into segments with the project's own reader.
class FluidLoader : public MusicService::Loader {
public:
    void SetSearchDirectory(const std::string& directory) override;
    // Throws MusicService::Error with the reader's reason for a file that cannot be played.
    std::shared_ptr<MusicService::Segment> LoadSegment(const std::string& path) override;

private:
    std::string directory_;
};

} // namespace FluidSynthService
