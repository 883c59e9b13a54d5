#include "midi_info/midi_scan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Module1 {
namespace {

constexpr std::size_t NotFound = static_cast<std::size_t>(-1);
constexpr std::string_view HeaderId = "MThd";
constexpr std::string_view TrackId = "MTrk";
constexpr unsigned char MetaPrefix = 0xFF;
constexpr unsigned char TextEvent = 0x01;
constexpr unsigned char NameEvent = 0x03;

// Index of the first needle starting in data[from, to), the whole needle lying in data.
std::size_t Find(std::span<const std::byte> data, std::size_t from, std::size_t to,
                 std::string_view needle) {
    const std::size_t end = std::min(data.size(), to + needle.size() - 1);
    if (from >= end) {
        return NotFound;
    }
    const void* hit = memmem(data.data() + from, end - from, needle.data(), needle.size());
    return hit ? static_cast<std::size_t>(static_cast<const std::byte*>(hit) - data.data())
               : NotFound;
}

bool IsMarkerKind(std::byte b) {
    const auto kind = std::to_integer<unsigned char>(b);
    return kind == TextEvent || kind == NameEvent;
}

// Index of the first FF 01 or FF 03 starting in data[from, to). Meta prefixes are rare
// in music data, so memchr skips most of it; a block dense with FF bytes (padding,
// noise) falls back to one two-byte search per marker so that it stays linear.
std::size_t FindMarker(std::span<const std::byte> data, std::size_t from, std::size_t to) {
    constexpr int MissesBeforeFallback = 64;
    const std::byte* const base = data.data();
    const std::size_t end = std::min(data.size(), to + 1); // the pair's second byte may lie at `to`
    std::size_t at = from;
    for (int misses = 0; misses < MissesBeforeFallback; ++misses) {
        if (at + 1 >= end) {
            return NotFound;
        }
        const void* hit = std::memchr(base + at, MetaPrefix, end - 1 - at);
        if (!hit) {
            return NotFound;
        }
        const auto i = static_cast<std::size_t>(static_cast<const std::byte*>(hit) - base);
        if (IsMarkerKind(data[i + 1])) {
            return i;
        }
        at = i + 1;
    }
    const char text[] = {static_cast<char>(MetaPrefix), static_cast<char>(TextEvent)};
    const char name[] = {static_cast<char>(MetaPrefix), static_cast<char>(NameEvent)};
    const std::size_t textAt = Find(data, at, to, std::string_view(text, 2));
    const std::size_t nameAt = Find(data, at, std::min(to, textAt), std::string_view(name, 2));
    return std::min(textAt, nameAt);
}

// Index of the first marker after the first track's start `track` that comes before the
// second "MTrk", or NotFound. Both searches go block by block so that each block is
// still in cache for the second one, and they stop at whichever of the two comes first.
std::size_t FindTitleMarker(std::span<const std::byte> data, std::size_t track, std::size_t block) {
    for (std::size_t from = track + 1; from < data.size(); from += block) {
        const std::size_t to = std::min(data.size(), from + block);
        const std::size_t marker = FindMarker(data, from, to);
        // A second "MTrk" can only precede the marker when it ends before the FF byte.
        const std::size_t nextTrack = Find(data, from, std::min(to, marker), TrackId);
        if (nextTrack != NotFound) {
            return NotFound;
        }
        if (marker != NotFound) {
            return marker;
        }
    }
    return NotFound;
}

struct EventLength {
    std::size_t value;
    std::size_t bytes; // how many bytes the number takes
};

// The variable-length number at `at`: seven bits to a byte, most significant first, a
// set high bit meaning that another byte follows, at most four bytes. Nothing when the
// number runs past the end of the data or past its fourth byte.
std::optional<EventLength> VariableLength(std::span<const std::byte> data, std::size_t at) {
    constexpr std::size_t MostBytes = 4;
    std::size_t value = 0;
    for (std::size_t i = 0; i < MostBytes && at + i < data.size(); ++i) {
        const auto b = std::to_integer<std::size_t>(data[at + i]);
        value = value << 7 | (b & 0x7F);
        if ((b & 0x80) == 0) {
            return EventLength{value, i + 1};
        }
    }
    return std::nullopt;
}

std::int16_t Word(std::span<const std::byte> data, std::size_t at) {
    const auto high = std::to_integer<unsigned>(data[at]);
    const auto low = std::to_integer<unsigned>(data[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
}

} // namespace

std::optional<MidiScan> ScanMidiBytes(std::span<const std::byte> data) {
    constexpr std::size_t SearchBlock = 64 * 1024; // well inside the second-level cache
    return ScanMidiBytes(data, SearchBlock);
}

std::optional<MidiScan> ScanMidiBytes(std::span<const std::byte> data, std::size_t searchBlock) {
    constexpr std::size_t HeaderEnd = 14; // one past Division, counted from "MThd"
    const std::size_t header = Find(data, 0, data.size(), HeaderId);
    if (header == NotFound || data.size() - header < HeaderEnd) {
        return std::nullopt;
    }
    MidiScan scan;
    scan.Format = Word(data, header + 8);
    scan.Tracks = Word(data, header + 10);
    scan.Division = Word(data, header + 12);

    const std::size_t track = Find(data, 0, data.size(), TrackId);
    if (track == NotFound) {
        return scan;
    }
    const std::size_t marker = FindTitleMarker(data, track, std::max<std::size_t>(searchBlock, 1));
    if (marker == NotFound) {
        return scan;
    }
    // A length that the data cuts short or that runs on past four bytes gives no title;
    // a title that the data cuts short gives what is there.
    const std::optional<EventLength> length = VariableLength(data, marker + 2);
    if (!length) {
        return scan;
    }
    const std::size_t first = marker + 2 + length->bytes;
    scan.TitleBytes = data.subspan(first, std::min(length->value, data.size() - first));
    return scan;
}

} // namespace Module1
