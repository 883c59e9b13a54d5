#pragma once

#include "fluid_sound_device.h"
#include "sound/music_service.h"
#include "sound/smf/sequencer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace FluidSynthService {

class SynthEngine;
class FluidSegment;

// A FluidSynth synthesizer attached to a sound device, and the sequencer that
// plays segments into it.
class FluidPerformance : public MusicService::Performance {
public:
    FluidPerformance(std::vector<std::string> soundFontPaths, float baseGain);
    ~FluidPerformance() override;

    void InitPerformance(const std::shared_ptr<MusicService::SoundDevice>& device,
                         MusicService::WindowHandle window) override;
    void SetPort(std::int32_t port, std::int32_t channelGroups) override;
    std::shared_ptr<MusicService::SegmentState>
    PlaySegment(const std::shared_ptr<MusicService::Segment>& segment, std::int32_t flags,
                std::int32_t startTime) override;
    void StopSegment(const std::shared_ptr<MusicService::Segment>& segment,
                     const std::shared_ptr<MusicService::SegmentState>& state,
                     std::int32_t stopTime, std::int32_t flags) override;
    void CloseDown() override;
    void SetMasterVolume(std::int32_t volume) override;

    // The linear gain of a master volume in hundredths of a decibel.
    static float GainOf(float baseGain, std::int32_t volume);

    // Segments keep their instruments' samples in memory while downloaded.
    using Preset = std::pair<int, int>; // bank, program
    void PinPresets(const std::vector<Preset>& presets);
    void UnpinPresets(const std::vector<Preset>& presets);
    // How many requests hold this preset's samples: its own, and those it
    // stands in for as a missing preset's fallback.
    int PinsOf(const Preset& preset) const;

private:
    SynthEngine& RequireEngine() const;
    bool Pin(const Preset& preset);
    void Unpin(const Preset& preset);

    // A requested preset: how often, and which preset really holds its samples.
    struct Request {
        int count = 0;
        std::optional<Preset> pinned;
    };

    std::vector<std::string> soundFontPaths_;
    float baseGain_;
    std::int32_t volume_ = 0;
    std::shared_ptr<FluidSoundDevice> device_;
    std::shared_ptr<SynthEngine> engine_;
    std::map<Preset, Request> requests_;
    std::map<Preset, int> pins_; // by the preset actually pinned
    // The segment last played and its sequencer id, to stop it by segment alone.
    std::weak_ptr<MusicService::Segment> lastSegment_;
    Smf::Sequencer::PlayId lastPlayId_ = 0;
};

} // namespace FluidSynthService
