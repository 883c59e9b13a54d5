// Reads any bytes through a real file and checks the path gives what the bytes give.

#include "midi_info/read_midi_info.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <unistd.h>

namespace {

// One file per fuzzing process, rewritten for every input.
class ScratchFile {
public:
    // mkdtemp makes the directory and writes its unique suffix over the X's in place, so fuzzing
    // processes side by side do not share a file; with nowhere to write, the run aborts.
    ScratchFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrova-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        dir_ = pattern;
        path_ = (dir_ / "song.mid").string();
    }
    // remove_all given an error_code reports failure through it instead of throwing, so the
    // destructor cannot throw.
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& Write(const std::uint8_t* bytes, std::size_t size) const {
        // trunc empties the file first, so a short input leaves no bytes of a longer earlier one
        // behind.
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        return path_;
    }

private:
    std::filesystem::path dir_;
    std::string path_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // Static, so the directory is made on the first input and removed when the process ends.
    static const ScratchFile scratch;
    const std::string& path = scratch.Write(bytes, size);
    const auto data = std::as_bytes(std::span(bytes, size));
    // Both sides use the "C" locale, so a difference can only come from reading through the file.
    if (Module1::ReadMidiInfo(path, "C") != Module1::MidiInfoFromBytes(data, "C")) {
        std::fputs("mismatch: the file and its bytes give different records\n", stderr);
        std::abort();
    }
    return 0;
}
