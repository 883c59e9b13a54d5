// Writes the reader's byte fixtures as the fuzz targets' seeds:
// write_read_midi_info_seeds DIR

#include "support/byte_cases.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_read_midi_info_seeds DIR\n", stderr);
        return 2;
    }
    constexpr std::size_t LargestSeed = 4096; // the fuzzers' own input size
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const ByteCase& c : ByteCases()) {
        if (c.bytes.size() <= LargestSeed) {
            std::ofstream(dir / (c.name + ".mid"), std::ios::binary)
                .write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        }
    }
    return 0;
}
