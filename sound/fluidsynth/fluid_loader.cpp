#include "fluid_loader.h"

#include "fluid_segment.h"
#include "sound/smf/smf_reader.h"

#include <sys/stat.h>

namespace FluidSynthService {

void FluidLoader::SetSearchDirectory(const std::string& directory) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw MusicService::Error("not a directory: " + directory);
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
