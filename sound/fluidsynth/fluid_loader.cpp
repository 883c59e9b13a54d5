#include "fluid_loader.h"

#include "fluid_segment.h"
#include "sound/smf/smf_reader.h"

namespace FluidSynthService {

// A directory that is gone only matters to a relative path, which then fails
// to load; the loader itself stays usable.
void FluidLoader::SetSearchDirectory(const std::string& directory) {
    directory_ = directory;
}

std::shared_ptr<MusicService::Segment> FluidLoader::LoadSegment(const std::string& path) {
    if (path.empty())
        throw MusicService::Error("no file given");
    std::string fullPath = path;
    if (path.front() != '/' && !directory_.empty())
        fullPath = directory_ + (directory_.back() == '/' ? "" : "/") + path;
    try {
        return std::make_shared<FluidSegment>(
            std::make_shared<const Smf::Song>(Smf::ReadSongFile(fullPath)));
    } catch (const Smf::ReadError& error) {
        throw MusicService::Error(error.what());
    } catch (const std::bad_alloc&) {
        throw MusicService::Error("not enough memory to read " + fullPath);
    }
}

} // namespace FluidSynthService
