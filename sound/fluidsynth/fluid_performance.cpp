#include "fluid_performance.h"

#include "fluid_segment.h"
#include "soundfont_paths.h"
#include "synth_engine.h"

#include <cmath>

namespace FluidSynthService {

namespace {

// What the synthesizer chooses instead of an instrument the SoundFont lacks.
FluidPerformance::Preset FallbackOf(const FluidPerformance::Preset& preset) {
    return preset.first == 128 ? FluidPerformance::Preset{128, 0}
                               : FluidPerformance::Preset{0, preset.second};
}

std::string JoinedPaths(const std::vector<std::string>& paths) {
    std::string joined;
    for (const auto& path : paths)
        joined += (joined.empty() ? "" : ", ") + path;
    return joined;
}

} // namespace

FluidPerformance::FluidPerformance(std::vector<std::string> soundFontPaths, float baseGain)
    : soundFontPaths_(std::move(soundFontPaths)), baseGain_(baseGain) {}

FluidPerformance::~FluidPerformance() {
    CloseDown();
}

float FluidPerformance::GainOf(float baseGain, std::int32_t volume) {
    return baseGain * static_cast<float>(std::pow(10.0, volume / 2000.0));
}

void FluidPerformance::InitPerformance(const std::shared_ptr<MusicService::SoundDevice>& device,
                                       MusicService::WindowHandle) {
    auto fluidDevice = std::dynamic_pointer_cast<FluidSoundDevice>(device);
    if (!fluidDevice)
        throw MusicService::Error("the performance needs a sound device of this music system");
    if (engine_)
        throw MusicService::Error("the performance is already initialised");
    auto soundFont = FindSoundFont(soundFontPaths_);
    if (!soundFont)
        throw MusicService::Error(
            "no readable General MIDI SoundFont among " + JoinedPaths(soundFontPaths_) +
            " (install fluid-soundfont-gm, or name one in KESTROVA_SOUNDFONT)");
    engine_ = std::make_shared<SynthEngine>(*soundFont, GainOf(baseGain_, volume_));
    device_ = std::move(fluidDevice);
    device_->Attach(engine_);
}

void FluidPerformance::SetPort(std::int32_t port, std::int32_t channelGroups) {
    RequireEngine();
    // The synthesizer is the only port; its 16 channels serve every group.
    if (port != -1 && port != 0)
        throw MusicService::Error("unknown port " + std::to_string(port));
    if (channelGroups < 1 || channelGroups > 1000)
        throw MusicService::Error("invalid number of channel groups " +
                                  std::to_string(channelGroups));
}

std::shared_ptr<MusicService::SegmentState>
FluidPerformance::PlaySegment(const std::shared_ptr<MusicService::Segment>& segment, std::int32_t,
                              std::int32_t) {
    auto& engine = RequireEngine();
    auto fluidSegment = std::dynamic_pointer_cast<FluidSegment>(segment);
    if (!fluidSegment)
        throw MusicService::Error("the segment does not belong to this music system");
    auto id = engine.Sequencer().Play(fluidSegment->Song(), fluidSegment->StartPoint(),
                                      fluidSegment->Repeats());
    lastSegment_ = segment;
    lastPlayId_ = id;
    return std::make_shared<FluidSegmentState>(id);
}

void FluidPerformance::StopSegment(const std::shared_ptr<MusicService::Segment>& segment,
                                   const std::shared_ptr<MusicService::SegmentState>& state,
                                   std::int32_t, std::int32_t) {
    // Before set-up or after CloseDown nothing plays, so there is nothing to stop.
    if (!engine_)
        return;
    auto& engine = *engine_;
    if (!segment && !state) {
        engine.Sequencer().StopAll();
        return;
    }
    if (state) {
        auto fluidState = std::dynamic_pointer_cast<FluidSegmentState>(state);
        if (!fluidState)
            throw MusicService::Error("the segment state does not belong to this music system");
        engine.Sequencer().Stop(fluidState->Id());
        return;
    }
    if (lastSegment_.lock() == segment)
        engine.Sequencer().Stop(lastPlayId_);
}

void FluidPerformance::CloseDown() {
    if (!engine_)
        return;
    engine_->Sequencer().StopAll();
    device_->Detach(engine_.get());
    engine_.reset();
    device_.reset();
    requests_.clear();
    pins_.clear();
}

void FluidPerformance::SetMasterVolume(std::int32_t volume) {
    // The bar's range; beyond it the gain would leave what the synthesizer accepts.
    if (volume < -10000 || volume > 2000)
        throw MusicService::Error("master volume out of range: " + std::to_string(volume));
    volume_ = volume;
    if (engine_)
        engine_->SetGain(GainOf(baseGain_, volume));
}

void FluidPerformance::PinPresets(const std::vector<Preset>& presets) {
    RequireEngine();
    for (const auto& preset : presets) {
        Request& request = requests_[preset];
        if (request.count++ > 0)
            continue;
        if (Pin(preset))
            request.pinned = preset;
        else if (Pin(FallbackOf(preset)))
            request.pinned = FallbackOf(preset);
    }
}

void FluidPerformance::UnpinPresets(const std::vector<Preset>& presets) {
    if (!engine_)
        return;
    for (const auto& preset : presets) {
        auto found = requests_.find(preset);
        if (found == requests_.end() || --found->second.count > 0)
            continue;
        if (found->second.pinned)
            Unpin(*found->second.pinned);
        requests_.erase(found);
    }
}

int FluidPerformance::PinsOf(const Preset& preset) const {
    auto found = pins_.find(preset);
    return found == pins_.end() ? 0 : found->second;
}

// Counted per preset actually pinned, so that a fallback shared by several
// missing presets, or also asked for itself, stays pinned while any needs it.
bool FluidPerformance::Pin(const Preset& preset) {
    auto found = pins_.find(preset);
    if (found != pins_.end()) {
        ++found->second;
        return true;
    }
    if (!engine_->PinPreset(preset.first, preset.second))
        return false;
    pins_[preset] = 1;
    return true;
}

void FluidPerformance::Unpin(const Preset& preset) {
    auto found = pins_.find(preset);
    if (found == pins_.end() || --found->second > 0)
        return;
    engine_->UnpinPreset(preset.first, preset.second);
    pins_.erase(found);
}

SynthEngine& FluidPerformance::RequireEngine() const {
    if (!engine_)
        throw MusicService::Error("the performance is not initialised");
    return *engine_;
}

} // namespace FluidSynthService
