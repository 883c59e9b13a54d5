#include "fluid_segment.h"

#include <algorithm>
#include <set>

namespace FluidSynthService {

namespace {

constexpr int DrumChannel = 9;
constexpr int DrumBank = 128;

} // namespace

FluidSegment::~FluidSegment() {
    if (auto performance = downloadedTo_.lock())
        performance->UnpinPresets(pinned_);
}

std::vector<FluidPerformance::Preset> FluidSegment::PresetsOf(const Smf::Song& song) {
    std::set<FluidPerformance::Preset> presets{{0, 0}, {DrumBank, 0}};
    int bank[16] = {};
    for (const auto& event : song.events) {
        int channel = event.status & 0x0F;
        switch (event.status & 0xF0) {
        case 0xB0:
            if (event.data1 == 0)
                bank[channel] = event.data2;
            break;
        case 0xC0:
            presets.insert({channel == DrumChannel ? DrumBank : bank[channel], event.data1});
            break;
        default:
            break;
        }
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
        previous->UnpinPresets(pinned_);
    pinned_ = PresetsOf(*song_);
    fluidPerformance->PinPresets(pinned_);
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
    if (downloadedTo_.lock() != fluidPerformance)
        return;
    fluidPerformance->UnpinPresets(pinned_);
    pinned_.clear();
    downloadedTo_.reset();
}

} // namespace FluidSynthService
