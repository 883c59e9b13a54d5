#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Smf {

// Every time in a song is counted in frames of this rate: the rate the
// synthesizer renders at, so an event's frame is where it sounds.
inline constexpr int SampleRate = 44100;

// Beyond about ten days of music a file is lying about its times: no frame of
// a song lies later, and later events are dropped rather than scheduled into
// the far future.
inline constexpr double MaxFrame = 10.0 * 24 * 3600 * SampleRate;

inline std::chrono::microseconds DurationOfFrames(std::int64_t frames) {
    return std::chrono::microseconds(frames * 1'000'000 / SampleRate);
}

// One event that reaches the synthesizer: a channel message or a system
// exclusive message. Meta events are consumed by the reader.
struct Event {
    std::int64_t tick = 0;   // from the song's start, after format 2 patterns are laid end to end
    std::int64_t frame = 0;  // from the song's start, at SampleRate
    std::uint8_t status = 0; // 0x80..0xEF, or 0xF0 for system exclusive
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint8_t port = 0;         // the MIDI port its track named last (meta event FF 21)
    std::uint32_t sysexOffset = 0; // into Song::sysexBytes, without the leading F0
    std::uint32_t sysexLength = 0;
};

// Events made for the synthesizer rather than read from the song, with the
// system exclusive bytes they carry.
struct EventList {
    std::vector<Event> events;
    std::vector<std::uint8_t> sysexBytes;

    std::span<const std::uint8_t> SysexOf(const Event& event) const {
        return std::span(sysexBytes).subspan(event.sysexOffset, event.sysexLength);
    }
};

class ChaseIndex;

// The part of a song that repeats. Unmarked, the whole song repeats as it
// always has: each pass right where the last ended, nothing undone between
// passes. Marked (controller 111, or "loopStart" and "loopEnd" markers), the
// first pass plays from the song's start to the loop's end, every other from
// the loop's start to its end, and the last one on to the song's end.
struct SongLoop {
    bool marked = false;
    std::int64_t startTick = 0;
    std::int64_t endTick = 0;   // the song's length when only the start is marked
    std::size_t startEvent = 0; // the first event at or after startTick
    std::size_t endEvent = 0;   // the first event at or after endTick: none play while it repeats
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    double exactStartFrame = 0; // unrounded, so that many passes never drift
    double exactEndFrame = 0;
    // Sent at each jump back, after every note is released: what the song's
    // events had set by the loop's start, and the notes sounding there, where
    // the jump finds it otherwise: from the loop's end or, after a start past
    // the loop, from the song's end.
    EventList restoreFromLoopEnd;
    EventList restoreFromSongEnd;
};

struct TempoPoint {
    std::int64_t tick = 0;
    double frame = 0;                         // where this tempo takes over
    std::uint32_t microsecondsPerQuarter = 0; // 0 for a timecode division
};

// A song as the sequencer plays it: events merged over all tracks in time
// order, each with the frame it sounds at.
struct Song {
    std::uint16_t format = 0;
    std::uint16_t trackCount = 0; // track chunks actually read
    std::int16_t division = 0;    // as stored: ticks per quarter, or negative timecode
    std::vector<Event> events;
    std::vector<std::uint8_t> sysexBytes;
    std::vector<TempoPoint> tempoMap; // never empty, sorted by tick
    std::int64_t lengthTicks = 0;
    std::int64_t lengthFrames = 0;
    SongLoop loop;
    // Where the synthesizer stands at any event, made when the song is read.
    std::shared_ptr<const ChaseIndex> chase;

    // Ticks past the end keep the last tempo.
    double ExactFrameAtTick(std::int64_t tick) const;
    std::int64_t FrameAtTick(std::int64_t tick) const;
    std::span<const std::uint8_t> SysexOf(const Event& event) const {
        return std::span(sysexBytes).subspan(event.sysexOffset, event.sysexLength);
    }
};

} // namespace Smf
