#pragma once

// The reader's search written out step by step, with positions counted from 1 as
// the searches report them and 0 for "none". Slow and plain on purpose: the fuzz
// targets hold the reader's faster search to it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reference {

struct Scan {
    std::int16_t Format = 0;
    std::int16_t Tracks = 0;
    std::int16_t Division = 0;
    std::string TitleBytes;
};

// Position of the first needle at or after position `from`, or 0.
inline std::size_t InStr(std::size_t from, std::string_view data, std::string_view needle) {
    if (from == 0 || from > data.size()) {
        return 0;
    }
    const auto hit = std::search(data.begin() + static_cast<std::ptrdiff_t>(from - 1), data.end(),
                                 needle.begin(), needle.end());
    return hit == data.end() ? 0 : static_cast<std::size_t>(hit - data.begin()) + 1;
}

inline std::optional<Scan> ScanMidiBytes(std::string_view data) {
    const auto byte = [&](std::size_t p) { return static_cast<unsigned char>(data[p - 1]); };
    const auto word = [&](std::size_t p) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(byte(p) * 256 + byte(p + 1)));
    };
    const std::size_t a = InStr(1, data, "MThd");
    if (a == 0 || a + 13 > data.size()) {
        return std::nullopt;
    }
    Scan scan{word(a + 8), word(a + 10), word(a + 12), ""};
    const std::size_t e = InStr(1, data, "MTrk");
    if (e == 0) {
        return scan;
    }
    const std::size_t f = InStr(e + 1, data, "MTrk");
    const std::size_t g = InStr(e, data, std::string_view("\xFF\x01", 2));
    const std::size_t h = InStr(e, data, std::string_view("\xFF\x03", 2));
    std::size_t pos = h != 0 && h < g ? h : g;
    if (pos == 0 || (f != 0 && f < pos)) {
        pos = h;
        if (f != 0 && f < pos) {
            pos = 0;
        }
    }
    if (pos == 0) {
        return scan;
    }
    // The length from pos + 2 on: seven bits a byte, a byte of 128 or more meaning that
    // another follows; no title when the data or the fourth byte ends it unfinished.
    std::size_t length = 0;
    std::size_t p = pos + 2;
    while (true) {
        if (p > data.size() || p > pos + 5) {
            return scan;
        }
        length = length * 128 + byte(p) % 128;
        if (byte(p) < 128) {
            break;
        }
        p = p + 1;
    }
    scan.TitleBytes = std::string(data.substr(p, length)); // 0-based index of p + 1
    return scan;
}

} // namespace reference
