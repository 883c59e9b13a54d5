/*
 * Gives FluidSynth's default loader callbacks that read a SoundFont through an already open
 * descriptor named in the file name, so Name and ReadThroughDescriptors must be used together on a
 * synthesizer. Open parses the descriptor out of the name and makes a Reader with its own
 * position. Read, Seek and Tell use only that position, reading with pread, so readers sharing one
 * descriptor never move each other.
 */
#include "soundfont_file.h"

#include "sound/music_service.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace FluidSynthService {

namespace {

constexpr const char* NamePrefix = "kestrova-soundfont-fd:";

// One reader of the file, with a position of its own: FluidSynth may read the
// same SoundFont for two synthesizers at once.
struct Reader {
    int fd;
    fluid_long_long_t size;
    fluid_long_long_t position = 0;
};

void* Open(const char* name) {
    int fd = -1;
    char end = 0;
    const std::string format = std::string(NamePrefix) + "%d%c";
    // Exactly one field must match: a name without the prefix yields 0 and Open returns null,
    // while text after the number fills the %c and yields 2, so "kestrova-soundfont-fd:7x" is
    // refused and "kestrova-soundfont-fd:7" opens descriptor 7.
    if (std::sscanf(name, format.c_str(), &fd, &end) != 1 || fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return nullptr;
    return std::make_unique<Reader>(Reader{fd, info.st_size}).release();
}

int Read(void* buffer, fluid_long_long_t count, void* handle) {
    auto& reader = *static_cast<Reader*>(handle);
    auto* into = static_cast<char*>(buffer);
    while (count > 0) {
        // A short read advances and loops for the rest; end of file (0) before count is met fails,
        // as does any error but an interrupted call.
        const ssize_t got = ::pread(reader.fd, into, static_cast<size_t>(count), reader.position);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return FLUID_FAILED;
        into += got;
        count -= got;
        reader.position += got;
    }
    return FLUID_OK;
}

int Seek(void* handle, fluid_long_long_t offset, int origin) {
    auto& reader = *static_cast<Reader*>(handle);
    fluid_long_long_t base = origin == SEEK_SET   ? 0
                             : origin == SEEK_CUR ? reader.position
                             : origin == SEEK_END ? reader.size
                                                  : -1;
    // Positions stay within 0 to the size found at Open: with size 100, SEEK_END with offset -10
    // gives 90, and offset 1 fails.
    if (base < 0 || base + offset < 0 || base + offset > reader.size)
        return FLUID_FAILED;
    reader.position = base + offset;
    return FLUID_OK;
}

fluid_long_long_t Tell(void* handle) {
    return static_cast<Reader*>(handle)->position;
}

int Close(void* handle) {
    // The descriptor stays open: the SoundFontFile owns it.
    std::unique_ptr<Reader> closed(static_cast<Reader*>(handle));
    return FLUID_OK;
}

} // namespace

SoundFontFile::SoundFontFile(const std::string& path)
    : path_(path), file_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (!file_.IsOpen())
        throw MusicService::Error("cannot open the SoundFont " + path + ": " +
                                  std::strerror(errno));
}

std::string SoundFontFile::Name() const {
    return NamePrefix + std::to_string(file_.Get());
}

void SoundFontFile::ReadThroughDescriptors(fluid_settings_t* settings, fluid_synth_t* synth) {
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (!loader)
        throw MusicService::Error("cannot create the SoundFont loader");
    fluid_sfloader_set_callbacks(loader, Open, Read, Seek, Tell, Close);
    // The synthesizer owns the loader from here on, and tries it first.
    fluid_synth_add_sfloader(synth, loader);
}

} // namespace FluidSynthService
