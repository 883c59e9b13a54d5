#pragma once

#include "song_prefetcher.h"
#include "sound/music_service.h"

#include <string>

namespace FluidSynthService {

// Reads MIDI files into segments with the project's own reader.
class FluidLoader : public MusicService::Loader {
public:
    void SetSearchDirectory(const std::string& directory) override;
    // Throws MusicService::Error with the reader's reason for a file that cannot be played.
    std::shared_ptr<MusicService::Segment> LoadSegment(const std::string& path) override;
    void Prefetch(const std::string& path,
                  const std::shared_ptr<MusicService::Performance>& performance) override;

private:
    std::string FullPath(const std::string& path) const;
    static std::shared_ptr<FluidSegment> Read(const std::string& fullPath);

    std::string directory_;
    SongPrefetcher prefetcher_{&FluidLoader::Read};
};

} // namespace FluidSynthService
