#pragma once

#include "song_prefetcher.h"
#include "sound/music_service.h"

#include <string>

namespace FluidSynthService {

// Reads MIDI files into segments with the project's own reader.
class FluidLoader : public MusicService::Loader {
public:
    FluidLoader() : prefetcher_(&FluidLoader::ReadSegment) {}

    void SetSearchDirectory(const std::string& directory) override;
    // Never reads on the caller's thread (see SongPrefetcher::Take). Throws
    // MusicService::Error with the reader's reason for a file that cannot be played.
    std::shared_ptr<MusicService::Segment> LoadSegment(const std::string& path) override;
    void Prefetch(const std::string& path,
                  const std::shared_ptr<MusicService::Performance>& performance) override;

    // The file at fullPath as a segment; throws MusicService::Error with the
    // reader's reason for a file that cannot be played.
    static std::shared_ptr<FluidSegment> ReadSegment(const std::string& fullPath);

    // Tests stand in for its threads.
    SongPrefetcher& Prefetcher() { return prefetcher_; }

private:
    std::string FullPath(const std::string& path) const;

    std::string directory_;
    SongPrefetcher prefetcher_;
};

} // namespace FluidSynthService
