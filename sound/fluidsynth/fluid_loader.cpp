/*
 * Turns a caller's path into a full path against the search directory and hands loading to the
 * SongPrefetcher, which is built around ReadSegment. Prefetch passes on only requests that come
 * with a FluidPerformance. ReadSegment turns reader and allocation failures into
 * MusicService::Error.
 */
#include "fluid_loader.h"

#include "fluid_segment.h"
#include "sound/smf/smf_reader.h"

namespace FluidSynthService {

// A directory that is gone only matters to a relative path, which then fails
// to load; the loader itself stays usable.
void FluidLoader::SetSearchDirectory(const std::string& directory) {
    directory_ = directory;
}

std::string FluidLoader::FullPath(const std::string& path) const {
    if (path.empty())
        throw MusicService::Error("no file given");
    // A path starting with '/' is kept as it is; with directory "songs" and path "a.mid" the
    // result is "songs/a.mid", and the slash is added only when the directory does not already end
    // in one.
    if (path.front() != '/' && !directory_.empty())
        return directory_ + (directory_.back() == '/' ? "" : "/") + path;
    return path;
}

std::shared_ptr<FluidSegment> FluidLoader::ReadSegment(const std::string& fullPath) {
    try {
        return std::make_shared<FluidSegment>(
            std::make_shared<const Smf::Song>(Smf::ReadSongFile(fullPath)));
    } catch (const Smf::ReadError& error) {
        throw MusicService::Error(error.what());
    } catch (const std::bad_alloc&) {
        throw MusicService::Error("not enough memory to read " + fullPath);
    }
}

std::shared_ptr<MusicService::Segment> FluidLoader::LoadSegment(const std::string& path) {
    // FullPath runs first, so an empty path throws before the prefetcher is asked.
    return prefetcher_.Take(FullPath(path));
}

void FluidLoader::Prefetch(const std::string& path,
                           const std::shared_ptr<MusicService::Performance>& performance) {
    auto fluidPerformance = std::dynamic_pointer_cast<FluidPerformance>(performance);
    // Unlike LoadSegment, an empty path or another system's performance is quietly ignored here
    // instead of throwing.
    if (!fluidPerformance || path.empty())
        return;
    prefetcher_.Prefetch(FullPath(path), fluidPerformance);
}

} // namespace FluidSynthService
