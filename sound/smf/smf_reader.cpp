/*
 * Turns the bytes of a Standard MIDI File, bare or inside a RIFF RMID or MacBinary wrapper, into a
 * Song. ReadSong checks the header and hands each MTrk chunk to ReadTrack, which appends to lists
 * shared by all tracks: events, tempo changes, system exclusive bytes and loop markers. Once every
 * chunk is read, the per-track runs of events are merged into one time order and a tempo map is
 * built from the gathered changes. Each event then gets its frame, and events past MaxFrame are
 * cut off. MarkLoop runs last, and ReadSongFile reads a file from disk and feeds it to ReadSong.
 */
#include "smf_reader.h"

#include "part_setup.h"
#include "song_loop.h"
#include "whole_file/read_whole_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace Smf {

namespace {

constexpr std::uint32_t DefaultTempo = 500000; // 120 quarters a minute

// Reads forward through a byte span. Byte, BigEndian and Take check the length before consuming,
// so a short read returns nullopt and leaves the position where it was. VariableLength can consume
// bytes before it fails, which every caller treats as the end of the data anyway.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Skip clamps and every other read checks first, so pos_ never passes the end and this never
    // wraps.
    std::size_t Remaining() const { return bytes_.size() - pos_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    std::size_t Position() const { return pos_; }

    std::optional<std::uint8_t> Byte() {
        if (AtEnd())
            return std::nullopt;
        return bytes_[pos_++];
    }
    std::optional<std::uint8_t> Peek() const {
        if (AtEnd())
            return std::nullopt;
        return bytes_[pos_];
    }
    // Used with counts of 2 and 4, so the value fits: the bytes 00 00 00 06 give 6.
    std::optional<std::uint32_t> BigEndian(int count) {
        if (Remaining() < static_cast<std::size_t>(count))
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | bytes_[pos_++];
        return value;
    }
    // At most four bytes, as the format allows; a longer one is corrupt.
    std::optional<std::uint32_t> VariableLength() {
        // Seven bits per byte, the high bit meaning more follow: 81 00 gives 1 << 7 | 0 = 128.
        // Four bytes give at most 28 bits.
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            auto byte = Byte();
            if (!byte)
                return std::nullopt;
            value = (value << 7) | (*byte & 0x7F);
            if (!(*byte & 0x80))
                return value;
        }
        return std::nullopt;
    }
    std::optional<std::span<const std::uint8_t>> Take(std::size_t count) {
        if (Remaining() < count)
            return std::nullopt;
        auto taken = bytes_.subspan(pos_, count);
        pos_ += count;
        return taken;
    }
    std::span<const std::uint8_t> Rest() const { return bytes_.subspan(pos_); }
    // Clamped, because counts come from lengths written in the file.
    void Skip(std::size_t count) { pos_ += std::min(count, Remaining()); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Only the prefix is compared, and a span shorter than the id never matches.
bool HasId(std::span<const std::uint8_t> bytes, std::string_view id) {
    return bytes.size() >= id.size() && std::memcmp(bytes.data(), id.data(), id.size()) == 0;
}

constexpr std::size_t MacBinaryHeader = 128;

// A RIFF RMID file carries the Standard MIDI File in its "data" chunk; a file
// copied from a Macintosh may still wear its 128-byte MacBinary header.
std::span<const std::uint8_t> Unwrap(std::span<const std::uint8_t> bytes) {
    // A MacBinary header starts with a zero byte. The file must not already start with MThd, and
    // it must have MThd right after the 128 bytes.
    if (bytes.size() > MacBinaryHeader && bytes[0] == 0 && !HasId(bytes, "MThd") &&
        HasId(bytes.subspan(MacBinaryHeader), "MThd"))
        return bytes.subspan(MacBinaryHeader);
    // An RMID file is "RIFF", a four-byte size and "RMID", with its chunks from byte 12 on.
    if (!HasId(bytes, "RIFF") || bytes.size() < 12 || !HasId(bytes.subspan(8), "RMID"))
        return bytes;
    Cursor cursor(bytes.subspan(12));
    while (cursor.Remaining() >= 8) {
        // The loop condition leaves at least 8 bytes, so both Takes succeed.
        auto id = *cursor.Take(4);
        auto b = *cursor.Take(4);
        // RIFF lengths are little-endian. The cast keeps a top byte of 0x80 or more from being
        // shifted into the sign bit of an int.
        std::uint32_t length =
            b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        if (HasId(id, "data"))
            return cursor.Rest().first(std::min<std::size_t>(length, cursor.Remaining()));
        // RIFF chunks are padded to an even length: a length of 5 skips 6 bytes.
        cursor.Skip(length + (length & 1));
    }
    throw ReadError("the RIFF file holds no MIDI data");
}

struct TempoChange {
    std::int64_t tick;
    std::uint32_t microsecondsPerQuarter;
};

struct TrackResult {
    std::int64_t endTick = 0;
    bool readAnything = false;
};

// Program change (Cn) and channel pressure (Dn) carry one data byte; every other channel message
// carries two.
int DataBytesOf(std::uint8_t status) {
    auto kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// Reads one track's events into `events` and `tempos`, shifted by `offset`
// ticks. A corrupt byte ends the track where it is: what came before plays.
TrackResult ReadTrack(std::span<const std::uint8_t> data, std::int64_t offset,
                      std::vector<Event>& events, std::vector<TempoChange>& tempos,
                      std::vector<std::uint8_t>& sysexBytes, LoopMarkers& markers) {
    TrackResult result;
    Cursor cursor(data);
    // Starts at `offset`, so that format 2 patterns are laid end to end.
    std::int64_t tick = offset;
    // Zero means no status seen yet: a data byte in its place then ends the track.
    std::uint8_t runningStatus = 0;
    // A port named by FF 21 holds only for the later events of this track.
    std::uint8_t port = 0;
    while (!cursor.AtEnd()) {
        auto delta = cursor.VariableLength();
        if (!delta)
            break;
        auto first = cursor.Byte();
        if (!first)
            break;
        // `tick` advances only once an event is read whole, so a truncated event leaves the track
        // ending at the last complete one.
        std::int64_t eventTick = tick + *delta;
        std::uint8_t status = *first;

        if (status == 0xFF) {
            auto type = cursor.Byte();
            auto length = cursor.VariableLength();
            if (!type || !length)
                break;
            auto body = cursor.Take(*length);
            if (!body)
                break;
            tick = eventTick;
            result.readAnything = true;
            // FF 2F ends the track at once; bytes after it in the chunk are ignored.
            if (*type == 0x2F) {
                result.endTick = tick;
                return result;
            }
            if (*type == 0x06)
                markers.OnMarker(tick, *body);
            if (*type == 0x21 && !body->empty())
                port = static_cast<std::uint8_t>((*body)[0] % Ports);
            if (*type == 0x51 && body->size() >= 3) {
                // Three bytes, big-endian: 07 A1 20 gives 500000. Extra bytes are ignored, and a
                // zero tempo is dropped.
                std::uint32_t tempo = (*body)[0] << 16 | (*body)[1] << 8 | (*body)[2];
                if (tempo > 0)
                    tempos.push_back({tick, tempo});
            }
            continue;
        }
        // Neither this branch nor the meta branch touches runningStatus, so running status carries
        // across them.
        if (status == 0xF0 || status == 0xF7) {
            auto length = cursor.VariableLength();
            if (!length)
                break;
            auto body = cursor.Take(*length);
            if (!body)
                break;
            tick = eventTick;
            result.readAnything = true;
            // F7 packets carry raw bytes that only make sense to the device
            // they were recorded from; a whole F0 message is passed on
            // without its closing F7.
            if (status == 0xF0) {
                auto payload = *body;
                if (!payload.empty() && payload.back() == 0xF7)
                    payload = payload.first(payload.size() - 1);
                Event event;
                event.status = 0xF0;
                event.sysexOffset = static_cast<std::uint32_t>(sysexBytes.size());
                event.sysexLength = static_cast<std::uint32_t>(payload.size());
                sysexBytes.insert(sysexBytes.end(), payload.begin(), payload.end());
                event.tick = tick;
                event.port = port;
                events.push_back(event);
            }
            continue;
        }
        if (status > 0xF0) {
            // System common and real-time messages have no place in a file,
            // yet some carry them; they are stepped over with their data.
            int length = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
            auto body = cursor.Take(length);
            if (!body ||
                std::any_of(body->begin(), body->end(), [](std::uint8_t b) { return b >= 0x80; }))
                break;
            tick = eventTick;
            result.readAnything = true;
            continue;
        }

        std::optional<std::uint8_t> data1;
        // A data byte where a status was expected reuses the running status and is itself the
        // first data byte.
        if (status < 0x80) {
            if (runningStatus == 0)
                break;
            data1 = status;
            status = runningStatus;
        } else {
            runningStatus = status;
            data1 = cursor.Byte();
        }
        if (!data1 || *data1 >= 0x80)
            break;
        std::uint8_t data2 = 0;
        if (DataBytesOf(status) == 2) {
            auto second = cursor.Byte();
            if (!second || *second >= 0x80)
                break;
            data2 = *second;
        }
        tick = eventTick;
        result.readAnything = true;
        Event event;
        event.status = status;
        event.data1 = *data1;
        event.data2 = data2;
        event.port = port;
        event.tick = tick;
        events.push_back(event);
    }
    // No end of track: the track ends with its last event.
    result.endTick = tick;
    return result;
}

// Where each tempo takes over; a timecode division has no tempo.
std::vector<TempoPoint> TempoMapOf(std::int16_t division, std::vector<TempoChange> changes) {
    // The first point, at tick 0, holds the default tempo until the file sets one. A timecode
    // division gets this single point with tempo 0, which ExactFrameAtTick never reads.
    std::vector<TempoPoint> map{{0, 0.0, division < 0 ? 0 : DefaultTempo}};
    if (division < 0)
        return map;
    // A stable sort keeps the gathered order of changes at the same tick, and the overwrite below
    // lets the last of them win.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    for (const auto& change : changes) {
        TempoPoint& last = map.back();
        if (change.tick == last.tick) {
            last.microsecondsPerQuarter = change.microsecondsPerQuarter;
            continue;
        }
        // A frame is ticks × microseconds per quarter × frames per microsecond / ticks per
        // quarter. At division 480 and 500000, tick 960 lies at 960 × 500000 × 0.0441 / 480 =
        // 44100 frames.
        double frame = last.frame + static_cast<double>(change.tick - last.tick) *
                                        last.microsecondsPerQuarter * (SampleRate / 1e6) / division;
        map.push_back({change.tick, frame, change.microsecondsPerQuarter});
    }
    return map;
}

// Tells the limit in whole MiB: 8 for MaxFileBytes as set.
ReadError TooLarge() {
    return ReadError("the file is larger than " + std::to_string(MaxFileBytes / (1024 * 1024)) +
                     " MiB");
}

// Each track's events come in time order, so merging the tracks pairwise, the
// earlier track first where times are equal, orders them as a stable sort of
// all of them would, in a fraction of its time. `bounds` holds where each
// track's events begin, then where the last one's end.
void MergeTracks(std::vector<Event>& events, std::vector<std::size_t> bounds) {
    const auto byTick = [](const Event& a, const Event& b) { return a.tick < b.tick; };
    const auto at = [&events](std::size_t index) {
        return events.begin() + static_cast<std::ptrdiff_t>(index);
    };
    // Each round merges neighbouring pairs of runs; an odd run at the end carries over. Bounds
    // {0,3,5,9} become {0,5,9}, then {0,9}. std::inplace_merge is stable, so the earlier run comes
    // first at equal ticks.
    while (bounds.size() > 2) {
        std::vector<std::size_t> merged;
        std::size_t i = 0;
        for (; i + 2 < bounds.size(); i += 2) {
            std::inplace_merge(at(bounds[i]), at(bounds[i + 1]), at(bounds[i + 2]), byTick);
            merged.push_back(bounds[i]);
        }
        merged.insert(merged.end(), bounds.begin() + static_cast<std::ptrdiff_t>(i), bounds.end());
        bounds = std::move(merged);
    }
}

// Clamps to MaxFrame before rounding to the nearest frame, so a huge time cannot overflow the
// integer.
std::int64_t ToFrame(double frame) {
    return std::llround(std::min(frame, MaxFrame));
}

} // namespace

double Song::ExactFrameAtTick(std::int64_t tick) const {
    if (division < 0) {
        // The high byte holds minus the frames per second, and the low byte the ticks per frame.
        // At 25 fps and 40 ticks per frame, tick 1000 lies at 1000 × 44100 / 1000 = 44100. A value
        // of 29 stands for the 29.97 fps drop-frame rate.
        int framesPerSecond = -(division >> 8);
        double fps = framesPerSecond == 29 ? 30000.0 / 1001.0 : framesPerSecond;
        return static_cast<double>(tick) * SampleRate / (fps * (division & 0xFF));
    }
    // The tempo map's first point is at tick 0, so for a tick of zero or more there is always a
    // point before `after`. Its tempo governs the tick.
    auto after = std::upper_bound(tempoMap.begin(), tempoMap.end(), tick,
                                  [](std::int64_t t, const TempoPoint& p) { return t < p.tick; });
    const TempoPoint& point = *(after - 1);
    return point.frame + static_cast<double>(tick - point.tick) * point.microsecondsPerQuarter *
                             (SampleRate / 1e6) / division;
}

std::int64_t Song::FrameAtTick(std::int64_t tick) const {
    return ToFrame(ExactFrameAtTick(tick));
}

Song ReadSong(std::span<const std::uint8_t> fileBytes) {
    // The size is checked before unwrapping, on the file as given.
    if (fileBytes.size() > MaxFileBytes)
        throw TooLarge();
    auto bytes = Unwrap(fileBytes);
    Cursor cursor(bytes);
    if (!HasId(bytes, "MThd"))
        throw ReadError("not a Standard MIDI File: no MThd header");
    // Steps over "MThd", already matched above.
    cursor.Skip(4);
    auto headerLength = cursor.BigEndian(4);
    // Requiring six bytes left lets the three BigEndian(2) reads below be dereferenced unchecked.
    if (!headerLength || *headerLength < 6 || cursor.Remaining() < 6)
        throw ReadError("the MIDI header is too short");
    Song song;
    song.format = static_cast<std::uint16_t>(*cursor.BigEndian(2));
    cursor.Skip(2); // the declared track count: the chunks themselves are what counts
    song.division = static_cast<std::int16_t>(*cursor.BigEndian(2));
    // A header that claims more than its six bytes while a track follows
    // right after them has simply miscounted.
    if (*headerLength > 6 && !HasId(cursor.Rest(), "MTrk"))
        cursor.Skip(*headerLength - 6);
    if (song.format > 2)
        throw ReadError("unknown MIDI file format " + std::to_string(song.format));
    if (song.division == 0)
        throw ReadError("the MIDI header gives no time division");
    // Only 24, 25, 29 and 30 fps with a nonzero tick count pass. This keeps ExactFrameAtTick from
    // dividing by zero.
    if (song.division < 0) {
        int framesPerSecond = -(song.division >> 8);
        bool known = framesPerSecond == 24 || framesPerSecond == 25 || framesPerSecond == 29 ||
                     framesPerSecond == 30;
        if (!known || (song.division & 0xFF) == 0)
            throw ReadError("the MIDI header gives an unknown timecode division");
    }

    std::vector<TempoChange> tempos;
    LoopMarkers markers;
    // Starts with 0; each track then adds where its events end, the run bounds MergeTracks needs.
    std::vector<std::size_t> trackBounds{0};
    // An event takes at least two bytes of its file, mostly three or four: room
    // for that many spares the copying of a growing list.
    song.events.reserve(bytes.size() / 3);
    std::int64_t patternOffset = 0;
    bool anyEvent = false;
    while (cursor.Remaining() >= 8) {
        auto id = *cursor.Take(4);
        // Eight bytes are left, so the id and the length are both there.
        auto length = *cursor.BigEndian(4);
        // A length past the end of the data is taken to mean "up to the end".
        auto data = cursor.Rest().first(std::min<std::size_t>(length, cursor.Remaining()));
        cursor.Skip(data.size());
        // Unknown chunks are skipped after their data.
        if (!HasId(id, "MTrk"))
            continue;
        ++song.trackCount;
        auto track = ReadTrack(data, song.format == 2 ? patternOffset : 0, song.events, tempos,
                               song.sysexBytes, markers);
        // A track without events adds an empty run, which merges to nothing.
        trackBounds.push_back(song.events.size());
        anyEvent = anyEvent || track.readAnything;
        // The song lasts as long as its longest track, or, in format 2, to the end of its last
        // pattern.
        song.lengthTicks = std::max(song.lengthTicks, track.endTick);
        if (song.format == 2)
            patternOffset = track.endTick;
    }
    if (song.trackCount == 0)
        throw ReadError("the MIDI file has no track");
    if (!anyEvent)
        throw ReadError("no track of the MIDI file holds a readable event");

    MergeTracks(song.events, std::move(trackBounds));
    song.tempoMap = TempoMapOf(song.division, std::move(tempos));
    // Events are in tick order and every tempo is positive, so frames never decrease. Once one
    // passes MaxFrame, every later one does too.
    std::size_t kept = 0;
    for (; kept < song.events.size(); ++kept) {
        double frame = song.ExactFrameAtTick(song.events[kept].tick);
        if (frame > MaxFrame)
            break;
        song.events[kept].frame = ToFrame(frame);
    }
    song.events.resize(kept);
    // ToFrame clamps the length like every event frame.
    song.lengthFrames = song.FrameAtTick(song.lengthTicks);
    // Runs last, with every kept event's frame set.
    MarkLoop(song, markers);
    return song;
}

Song ReadSongFile(const std::string& path) {
    auto file = WholeFile::ReadRegularFile(path, MaxFileBytes);
    if (!file.bytes) {
        // Maps to the same message as ReadSong's own size check.
        if (file.failure == WholeFile::Failure::TooLarge)
            throw TooLarge();
        throw ReadError("cannot read " + path + ": " +
                        WholeFile::Describe(file.failure, file.error));
    }
    // An empty file gets its own message rather than the missing-header one.
    if (file.bytes->Octets().empty())
        throw ReadError("the file is empty");
    return ReadSong(file.bytes->Octets());
}

} // namespace Smf
