/*
 * Tracks which performance a song segment has been downloaded to, and which synthesizer there
 * holds its instruments. Download works out the song's presets with PresetsOf, pins them on the
 * performance and keeps the engine it returns. Unload and the destructor unpin that same list on
 * that same engine. The performance is held weakly, so a segment never keeps it alive, and
 * EngineIn answers -1 for any other performance.
 */
#include "fluid_segment.h"

#include "sound/smf/part_setup.h"

#include <algorithm>
#include <set>

namespace FluidSynthService {

FluidSegment::~FluidSegment() {
    // Unpins only while the performance still exists; once it is gone the weak pointer fails to
    // lock and nothing is unpinned.
    if (auto performance = downloadedTo_.lock())
        performance->UnpinPresets(engine_, pinned_);
}

int FluidSegment::EngineIn(const FluidPerformance& performance) const {
    return downloadedTo_.lock().get() == &performance ? engine_ : -1;
}

std::chrono::microseconds FluidSegment::Length() const {
    return Smf::DurationOfFrames(song_->lengthFrames);
}

// Follows the song's parts as the synthesizer will, on every port, so that the
// instruments read ahead are the ones it chooses; a marked loop's jumps back
// choose theirs too, from the parts as each jump finds them.
std::vector<FluidPerformance::Preset> FluidSegment::PresetsOf(const Smf::Song& song) {
    // Bank 0 program 0 and the drum bank's program 0 are always included, even for a song with no
    // program change; the set drops duplicates.
    std::set<FluidPerformance::Preset> presets{{0, 0}, {Smf::DrumBank, 0}};
    const auto follow = [&](Smf::PartSetup& parts, const Smf::Event& event,
                            std::span<const std::uint8_t> sysex) {
        const int channel = Smf::ChannelOf(event.port, event.status & 0x0F);
        switch (event.status & 0xF0) {
        case 0xB0:
            // Only controller 0 (bank select MSB) changes a part's bank.
            if (event.data1 == 0)
                parts.OnBankSelect(channel, event.data2);
            break;
        case 0xC0:
            presets.insert({parts.Bank(channel), event.data1});
            break;
        case 0xF0:
            parts.OnSysex(event.port, sysex);
            break;
        default:
            break;
        }
    };
    // Takes the parts by value, so a restore's effects reach the presets but not the events that
    // follow in the forward pass.
    const auto jump = [&](Smf::PartSetup parts, const Smf::EventList& restore) {
        for (const auto& event : restore.events)
            follow(parts, event, restore.SysexOf(event));
    };
    Smf::PartSetup parts;
    for (std::size_t i = 0; i < song.events.size(); ++i) {
        // The loop-end restore is followed just before the event at endEvent, from the parts as
        // the forward pass has built them so far.
        if (song.loop.marked && i == song.loop.endEvent)
            jump(parts, song.loop.restoreFromLoopEnd);
        follow(parts, song.events[i], song.SysexOf(song.events[i]));
    }
    if (song.loop.marked) {
        // A loop that ends after the last event has no event to come before, so its restore is
        // followed here.
        if (song.loop.endEvent == song.events.size())
            jump(parts, song.loop.restoreFromLoopEnd);
        jump(parts, song.loop.restoreFromSongEnd);
    }
    return {presets.begin(), presets.end()};
}

void FluidSegment::Download(const std::shared_ptr<MusicService::Performance>& performance) {
    auto fluidPerformance = std::dynamic_pointer_cast<FluidPerformance>(performance);
    if (!fluidPerformance)
        throw MusicService::Error("the performance does not belong to this music system");
    if (downloadedTo_.lock() == fluidPerformance)
        return;
    if (auto previous = downloadedTo_.lock())
        previous->UnpinPresets(engine_, pinned_);
    // Cleared before pinning, so if PresetsOf or PinPresets throws, the segment is downloaded
    // nowhere rather than naming a performance whose pins were released.
    downloadedTo_.reset();
    pinned_ = PresetsOf(*song_);
    engine_ = fluidPerformance->PinPresets(pinned_);
    downloadedTo_ = fluidPerformance;
}

void FluidSegment::SetStartPoint(std::int32_t startTick) {
    if (startTick < 0)
        throw MusicService::Error("negative start point " + std::to_string(startTick));
    startTick_ = startTick;
}

void FluidSegment::Unload(const std::shared_ptr<MusicService::Performance>& performance) {
    auto fluidPerformance = std::dynamic_pointer_cast<FluidPerformance>(performance);
    if (!fluidPerformance)
        throw MusicService::Error("the performance does not belong to this music system");
    // Unloading from a performance it was not downloaded to does nothing.
    if (downloadedTo_.lock() != fluidPerformance)
        return;
    fluidPerformance->UnpinPresets(engine_, pinned_);
    pinned_.clear();
    downloadedTo_.reset();
    engine_ = -1;
}

} // namespace FluidSynthService
