#pragma once

// Files built byte by byte, each with the record the reader must give for it.
// The reader's tests run them; the fuzz targets start from them.

#include "midi_info/read_midi_info.h"

#include <ostream>
#include <string>
#include <vector>

struct ByteCase {
    std::string name; // reads as a sentence in test output and as a seed's file name
    std::string bytes;
    Module1::MidiInfo expected;
    std::string locale = "C";
};

std::vector<ByteCase> ByteCases();

inline void PrintTo(const ByteCase& c, std::ostream* out) {
    *out << c.name;
}
