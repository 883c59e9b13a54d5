#include "song_loop.h"

#include "chase.h"
#include "chase_index.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace Smf {

namespace {

bool SameText(std::span<const std::uint8_t> text, std::string_view name) {
    // Some editors pad a marker's text with spaces or a closing NUL.
    while (!text.empty() && (text.back() == 0 || text.back() == ' '))
        text = text.first(text.size() - 1);
    return text.size() == name.size() &&
           std::equal(text.begin(), text.end(), name.begin(), [](std::uint8_t a, char b) {
               return std::tolower(a) == std::tolower(static_cast<unsigned char>(b));
           });
}

constexpr std::uint8_t LoopController = 111;

struct LoopTicks {
    std::int64_t start;
    std::int64_t end;
};

// Markers that make no loop (a loopEnd with no loopStart before it, or a
// loopStart whose loopEnds all come before it: markers that contradict each
// other are not trusted) leave the choice to controller 111. One at the very
// start, or none, leaves the whole song to repeat, as a song without marks
// does. A loopStart with no loopEnd anywhere loops to the song's end, as
// controller 111 does: it says where the loop starts and nothing else.
std::optional<LoopTicks> FindLoop(const Song& song, const LoopMarkers& markers) {
    if (!markers.starts.empty()) {
        const std::int64_t start = *std::min_element(markers.starts.begin(), markers.starts.end());
        std::optional<std::int64_t> end;
        for (std::int64_t tick : markers.ends)
            if (tick > start && (!end || tick < *end))
                end = tick;
        if (markers.ends.empty())
            end = song.lengthTicks;
        if (end && *end > start)
            return LoopTicks{start, *end};
    }
    for (const Event& event : song.events) {
        if ((event.status & 0xF0) != 0xB0 || event.data1 != LoopController)
            continue;
        if (event.tick > 0 && event.tick < song.lengthTicks)
            return LoopTicks{event.tick, song.lengthTicks};
        break;
    }
    return std::nullopt;
}

std::size_t FirstEventAt(const Song& song, std::int64_t tick) {
    return static_cast<std::size_t>(
        std::lower_bound(song.events.begin(), song.events.end(), tick,
                         [](const Event& e, std::int64_t t) { return e.tick < t; }) -
        song.events.begin());
}

} // namespace

void LoopMarkers::OnMarker(std::int64_t tick, std::span<const std::uint8_t> text) {
    if (SameText(text, "loopStart"))
        starts.push_back(tick);
    else if (SameText(text, "loopEnd"))
        ends.push_back(tick);
}

void MarkLoop(Song& song, const LoopMarkers& markers) {
    song.loop = {};
    song.chase = std::make_shared<const ChaseIndex>(song);
    const auto ticks = FindLoop(song, markers);
    // A loop that starts where the song's events have been dropped as too late
    // could never be heard; one that ends there ends where they do.
    if (!ticks || song.ExactFrameAtTick(ticks->start) >= MaxFrame)
        return;
    SongLoop& loop = song.loop;
    loop.marked = true;
    loop.startTick = ticks->start;
    loop.endTick = ticks->end;
    loop.startEvent = FirstEventAt(song, loop.startTick);
    loop.endEvent = FirstEventAt(song, loop.endTick);
    loop.exactStartFrame = song.ExactFrameAtTick(loop.startTick);
    loop.exactEndFrame = std::min(song.ExactFrameAtTick(loop.endTick), MaxFrame);
    loop.startFrame = song.FrameAtTick(loop.startTick);
    loop.endFrame = song.FrameAtTick(loop.endTick);

    // The state at the loop's start depends on the events before it alone:
    // every pass reaches it the same way, from a synthesizer set back as each
    // song starts. A jump finds every note released.
    const ChaseIndex& index = *song.chase;
    const SynthState atStart = index.StateBefore(song, loop.startEvent);
    SynthState atLoopEnd = index.StateBefore(song, loop.endEvent);
    SynthState atSongEnd = index.StateBefore(song, song.events.size());
    atLoopEnd.ReleaseAll();
    atSongEnd.ReleaseAll();
    loop.restoreFromLoopEnd = ChaseEvents(song, index, std::move(atLoopEnd), atStart);
    loop.restoreFromSongEnd = ChaseEvents(song, index, std::move(atSongEnd), atStart);
}

} // namespace Smf
