#pragma once

#include "fluid_sound_device.h"
#include "pin_book.h"
#include "sound/music_service.h"
#include "sound/smf/sequencer.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace FluidSynthService {

class EngineMaker;
class SynthEngine;

// Two FluidSynth synthesizers, one of them on air (rendered by the sound
// device) while a song plays, and the sequencers that play segments into them.
//
// Reading an instrument's samples holds the synthesizer's lock, which its
// renders take too. So instruments are only ever read into the synthesizer off
// air: a song is downloaded to the spare one while another plays, and playing
// it puts that one on air. What the song on air asks for and already holds is
// only counted. Downloads may come from any thread; the rest from the event thread.
class FluidPerformance : public MusicService::Performance {
public:
    using Preset = PinBook::Preset;

    // With a spare synthesizer a song can be downloaded while another plays
    // without the output waiting for it; an offline render needs only one.
    // Thinning bursts hands the synthesizer no more note-ons at one instant than
    // it has voices (see Smf::Sequencer::LimitNoteOnsPerBlock). Holding the
    // set-up leaves the first synthesizer to BeginSetUp or the first song.
    FluidPerformance(std::vector<std::string> soundFontPaths, float baseGain, bool spareEngine,
                     bool thinBursts = true, bool holdSetUp = false);
    ~FluidPerformance() override;

    void InitPerformance(const std::shared_ptr<MusicService::SoundDevice>& device,
                         MusicService::WindowHandle window) override;
    // Ends once the first synthesizer has read the SoundFont's presets.
    void WhenSetUp(std::function<void(const std::string& failure)> ended) override;
    void BeginSetUp() override;
    void SetPort(std::int32_t port, std::int32_t channelGroups) override;
    std::shared_ptr<MusicService::SegmentState>
    PlaySegment(const std::shared_ptr<MusicService::Segment>& segment, std::int32_t flags,
                std::int32_t startTime) override;
    void StopSegment(const std::shared_ptr<MusicService::Segment>& segment,
                     const std::shared_ptr<MusicService::SegmentState>& state,
                     std::int32_t stopTime, std::int32_t flags) override;
    void CloseDown() override;
    std::optional<MusicService::PlayPosition>
    PositionOf(const std::shared_ptr<MusicService::SegmentState>& state) const override;
    void SetMasterVolume(std::int32_t volume) override;
    bool Seek(const std::shared_ptr<MusicService::SegmentState>& state,
              std::chrono::microseconds fromStart) override;
    bool SetRate(double rate) override;

    // The linear gain of a master volume in hundredths of a decibel.
    static float GainOf(float baseGain, std::int32_t volume);

    // Segments keep their instruments' samples in memory while downloaded, in
    // the synthesizer PinPresets returns. Throws MusicService::Error when no
    // synthesizer can be made (a SoundFont found unreadable once parsed).
    int PinPresets(const std::vector<Preset>& presets);
    void UnpinPresets(int engine, const std::vector<Preset>& presets);
    // How many requests hold this preset's samples in any synthesizer.
    int PinsOf(const Preset& preset) const;

private:
    struct Engine;
    struct SetUp;
    Engine& RequireEngine(int index) const;
    // -1 when there is none to choose yet; `busy` tells of one passed over
    // because instruments are being read into it.
    int ChooseEngineFor(const std::vector<Preset>& presets, std::shared_ptr<Engine>& busy);
    void AddEngine(std::shared_ptr<SynthEngine> synth);
    void PutOnAir(int index);

    std::vector<std::string> soundFontPaths_;
    float baseGain_;
    bool spareEngine_;
    bool thinBursts_;
    bool holdSetUp_;
    std::int32_t volume_ = 0;
    double rate_ = 1.0;
    // How the set-up that goes on after InitPerformance ended; shared with the
    // thread that makes the first synthesizer.
    std::shared_ptr<SetUp> setUp_;

    // Taken before any engine's own lock. Held for bookkeeping only: reading
    // instruments holds the engine's lock alone.
    mutable std::mutex roles_;
    std::shared_ptr<FluidSoundDevice> device_;
    // Shared so that a synthesizer can be waited for with the roles let go.
    std::shared_ptr<EngineMaker> maker_;
    // Shared with a download under way, so that closing down never waits for
    // one that reads from a file system that stopped answering.
    std::array<std::shared_ptr<Engine>, 2> engines_;
    int onAir_ = -1;
    // The segment last played, its engine and sequencer id, to stop it by segment alone.
    std::weak_ptr<MusicService::Segment> lastSegment_;
    int lastEngine_ = -1;
    Smf::Sequencer::PlayId lastPlayId_ = 0;
};

} // namespace FluidSynthService
