#include "fluid_performance.h"

#include "engine_maker.h"
#include "fluid_segment.h"
#include "freed_memory.h"
#include "soundfont_paths.h"
#include "synth_engine.h"

#include <cmath>

namespace FluidSynthService {

struct FluidPerformance::SetUp {
    std::mutex lock;
    bool ended = false;                                // under lock
    std::string failure;                               // under lock
    std::function<void(const std::string&)> whenEnded; // under lock

    void End(const std::string& why) {
        std::function<void(const std::string&)> tell;
        {
            const std::lock_guard guard(lock);
            ended = true;
            failure = why;
            tell = std::exchange(whenEnded, {});
        }
        if (tell)
            tell(why);
    }
};

struct FluidPerformance::Engine {
    explicit Engine(std::shared_ptr<SynthEngine> made) : synth(std::move(made)), book(*synth) {}

    std::shared_ptr<SynthEngine> synth;
    // Held while the book changes, for as long as instruments are read.
    std::mutex pinning;
    PinBook book;
};

namespace {

std::string JoinedPaths(const std::vector<std::string>& paths) {
    std::string joined;
    for (const auto& path : paths)
        joined += (joined.empty() ? "" : ", ") + path;
    return joined;
}

} // namespace

FluidPerformance::FluidPerformance(std::vector<std::string> soundFontPaths, float baseGain,
                                   bool spareEngine, bool thinBursts, bool holdSetUp)
    : soundFontPaths_(std::move(soundFontPaths)), baseGain_(baseGain), spareEngine_(spareEngine),
      thinBursts_(thinBursts), holdSetUp_(holdSetUp), setUp_(std::make_shared<SetUp>()) {}

FluidPerformance::~FluidPerformance() {
    CloseDown();
}

float FluidPerformance::GainOf(float baseGain, std::int32_t volume) {
    return baseGain * static_cast<float>(std::pow(10.0, volume / 2000.0));
}

// What can be known at once is checked here; the SoundFont's presets are read
// on a thread of their own, and a SoundFont that fails there is reported to
// WhenSetUp's listener, and by the first download, which waits for them.
void FluidPerformance::InitPerformance(const std::shared_ptr<MusicService::SoundDevice>& device,
                                       MusicService::WindowHandle) {
    auto fluidDevice = std::dynamic_pointer_cast<FluidSoundDevice>(device);
    if (!fluidDevice)
        throw MusicService::Error("the performance needs a sound device of this music system");
    const std::lock_guard roles(roles_);
    if (maker_)
        throw MusicService::Error("the performance is already initialised");
    auto soundFont = FindSoundFont(soundFontPaths_);
    if (!soundFont)
        throw MusicService::Error(
            "no readable General MIDI SoundFont among " + JoinedPaths(soundFontPaths_) +
            " (install fluid-soundfont-gm, or name one in KESTROVA_SOUNDFONT)");
    if (!LooksLikeSoundFont(*soundFont))
        throw MusicService::Error(*soundFont + " is not a SoundFont");
    maker_ = std::make_shared<EngineMaker>(
        *soundFont, GainOf(baseGain_, volume_), thinBursts_,
        [setUp = setUp_](const std::string& failure) { setUp->End(failure); }, !holdSetUp_);
    device_ = std::move(fluidDevice);
}

void FluidPerformance::BeginSetUp() {
    const std::lock_guard roles(roles_);
    if (maker_)
        maker_->MakeAnother();
}

void FluidPerformance::WhenSetUp(std::function<void(const std::string& failure)> ended) {
    std::unique_lock lock(setUp_->lock);
    if (!setUp_->ended) {
        setUp_->whenEnded = std::move(ended);
        return;
    }
    const std::string failure = setUp_->failure;
    lock.unlock();
    ended(failure);
}

void FluidPerformance::SetPort(std::int32_t port, std::int32_t channelGroups) {
    if (!maker_)
        throw MusicService::Error("the performance is not initialised");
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
    auto fluidSegment = std::dynamic_pointer_cast<FluidSegment>(segment);
    if (!fluidSegment)
        throw MusicService::Error("the segment does not belong to this music system");
    const std::lock_guard roles(roles_);
    const int index = fluidSegment->EngineIn(*this);
    if (index < 0)
        throw MusicService::Error("the segment is not downloaded to this performance");
    Engine& engine = RequireEngine(index);
    // Asked for before the engine goes on air, so that its first render starts
    // the song instead of sounding what it last played.
    auto id = engine.synth->Sequencer().Play(fluidSegment->Song(), fluidSegment->StartPoint(),
                                             fluidSegment->Repeats());
    PutOnAir(index);
    lastSegment_ = segment;
    lastEngine_ = index;
    lastPlayId_ = id;
    return std::make_shared<FluidSegmentState>(index, id);
}

// Roles held. The engine that goes off air is silenced and lets go of what
// its last song kept, now that no render can be waiting for its lock.
void FluidPerformance::PutOnAir(int index) {
    if (onAir_ == index)
        return;
    Engine& engine = *engines_[index];
    // Never waits for instruments still being read into it: that read may hang
    // on the SoundFont's file system, and this is the event thread.
    {
        const std::unique_lock pinning(engine.pinning, std::try_to_lock);
        if (!pinning.owns_lock())
            throw MusicService::Error("instruments are still being read for the song");
    }
    device_->Attach(engine.synth);
    const int previous = std::exchange(onAir_, index);
    if (previous >= 0) {
        Engine& old = *engines_[previous];
        old.synth->Sequencer().StopAll();
        const std::lock_guard pinning(old.pinning);
        old.synth->SilenceOffAir();
        if (old.book.FreeRetained())
            ReturnFreedMemory();
    }
    if (spareEngine_ && !engines_[1 - index])
        maker_->MakeAnother();
}

void FluidPerformance::StopSegment(const std::shared_ptr<MusicService::Segment>& segment,
                                   const std::shared_ptr<MusicService::SegmentState>& state,
                                   std::int32_t, std::int32_t) {
    const std::lock_guard roles(roles_);
    // Before set-up or after CloseDown nothing plays, so there is nothing to stop.
    if (!maker_)
        return;
    if (!segment && !state) {
        for (const auto& engine : engines_)
            if (engine)
                engine->synth->Sequencer().StopAll();
        return;
    }
    if (state) {
        auto fluidState = std::dynamic_pointer_cast<FluidSegmentState>(state);
        if (!fluidState)
            throw MusicService::Error("the segment state does not belong to this music system");
        RequireEngine(fluidState->Engine()).synth->Sequencer().Stop(fluidState->Id());
        return;
    }
    if (lastSegment_.lock() == segment && engines_[lastEngine_])
        engines_[lastEngine_]->synth->Sequencer().Stop(lastPlayId_);
}

std::optional<MusicService::PlayPosition>
FluidPerformance::PositionOf(const std::shared_ptr<MusicService::SegmentState>& state) const {
    auto fluidState = std::dynamic_pointer_cast<FluidSegmentState>(state);
    const std::lock_guard roles(roles_);
    if (!fluidState || !maker_ || !engines_[fluidState->Engine()])
        return std::nullopt;
    auto progress = engines_[fluidState->Engine()]->synth->Sequencer().ProgressOf(fluidState->Id());
    if (!progress)
        return std::nullopt;
    return MusicService::PlayPosition{Smf::DurationOfFrames(progress->frame), progress->jumpsBack};
}

void FluidPerformance::CloseDown() {
    // Let go of after the roles: it waits for a synthesizer being made.
    std::shared_ptr<EngineMaker> maker;
    const std::lock_guard roles(roles_);
    if (!maker_)
        return;
    if (onAir_ >= 0)
        device_->Detach(engines_[onAir_]->synth.get());
    onAir_ = -1;
    // A download under way keeps its engine until it ends, or the process does.
    for (auto& engine : engines_)
        engine.reset();
    maker = std::move(maker_);
    device_.reset();
    lastSegment_.reset();
    lastEngine_ = -1;
}

void FluidPerformance::SetMasterVolume(std::int32_t volume) {
    // The bar's range; beyond it the gain would leave what the synthesizer accepts.
    if (volume < -10000 || volume > 2000)
        throw MusicService::Error("master volume out of range: " + std::to_string(volume));
    const std::lock_guard roles(roles_);
    volume_ = volume;
    for (const auto& engine : engines_)
        if (engine)
            engine->synth->SetGain(GainOf(baseGain_, volume));
}

bool FluidPerformance::Seek(const std::shared_ptr<MusicService::SegmentState>& state,
                            std::chrono::microseconds fromStart) {
    auto fluidState = std::dynamic_pointer_cast<FluidSegmentState>(state);
    if (!fluidState)
        throw MusicService::Error("the segment state does not belong to this music system");
    const std::lock_guard roles(roles_);
    if (!maker_)
        return false;
    const auto frame = fromStart.count() * Smf::SampleRate / 1'000'000;
    RequireEngine(fluidState->Engine()).synth->Sequencer().Seek(fluidState->Id(), frame);
    return true;
}

bool FluidPerformance::SetRate(double rate) {
    const std::lock_guard roles(roles_);
    rate_ = rate;
    for (const auto& engine : engines_)
        if (engine)
            engine->synth->Sequencer().SetRate(rate);
    return true;
}

// Roles held. The engine on air when it already holds everything, since then
// nothing is read; else one off air; -1 when there is none to choose yet.
int FluidPerformance::ChooseEngineFor(const std::vector<Preset>& presets,
                                      std::shared_ptr<Engine>& busy) {
    // Engines being read into are passed over, not waited for, with the roles held.
    const auto tryPinning = [&](int index) {
        std::unique_lock pinning(engines_[index]->pinning, std::try_to_lock);
        if (!pinning.owns_lock())
            busy = engines_[index];
        return pinning;
    };
    if (!spareEngine_) {
        if (!engines_[0] || !tryPinning(0).owns_lock())
            return -1;
        return 0;
    }
    if (onAir_ >= 0) {
        Engine& engine = *engines_[onAir_];
        if (const auto pinning = tryPinning(onAir_);
            pinning.owns_lock() && engine.book.Holds(presets))
            return onAir_;
    }
    int chosen = -1;
    int mostHeld = -1;
    for (int index = 0; index < static_cast<int>(engines_.size()); ++index) {
        if (index == onAir_ || !engines_[index])
            continue;
        Engine& engine = *engines_[index];
        const auto pinning = tryPinning(index);
        if (!pinning.owns_lock())
            continue;
        if (const int held = engine.book.CountHeld(presets); held > mostHeld) {
            chosen = index;
            mostHeld = held;
        }
    }
    return chosen;
}

// Roles held. Into the first free place; a synthesizer made while another
// download filled it is not needed.
void FluidPerformance::AddEngine(std::shared_ptr<SynthEngine> synth) {
    for (auto& engine : engines_) {
        if (!engine) {
            synth->SetGain(GainOf(baseGain_, volume_));
            synth->Sequencer().SetRate(rate_);
            engine = std::make_shared<Engine>(std::move(synth));
            return;
        }
    }
}

int FluidPerformance::PinPresets(const std::vector<Preset>& presets) {
    std::unique_lock roles(roles_);
    // Held until the instruments are read, even should the performance close down meanwhile.
    std::shared_ptr<Engine> engine;
    std::unique_lock<std::mutex> pinning;
    int index = -1;
    for (;;) {
        if (!maker_)
            throw MusicService::Error("the performance is not initialised");
        std::shared_ptr<Engine> busy;
        index = ChooseEngineFor(presets, busy);
        if (index >= 0) {
            engine = engines_[index];
            pinning = std::unique_lock(engine->pinning, std::try_to_lock);
            if (pinning.owns_lock())
                break;
            busy = std::exchange(engine, nullptr);
        }
        roles.unlock();
        if (busy) {
            // Another download reads into the engine to choose: waited for
            // here, on a reading thread, with the roles let go.
            { const std::lock_guard other(busy->pinning); }
            roles.lock();
            continue;
        }
        // The synthesizer may still be reading the SoundFont's presets: the
        // roles are let go meanwhile, for volume changes and STOP.
        auto maker = maker_;
        auto made = maker->Take();
        roles.lock();
        if (maker_ == maker)
            AddEngine(std::move(made));
    }
    const bool onAir = index == onAir_;
    roles.unlock();
    // Only an offline render reads into the engine on air: it renders at its
    // caller's pace, and what the last song kept makes room first.
    if (onAir && !engine->book.Holds(presets) && engine->book.FreeRetained())
        ReturnFreedMemory();
    engine->book.Request(presets);
    return index;
}

void FluidPerformance::UnpinPresets(int index, const std::vector<Preset>& presets) {
    const std::lock_guard roles(roles_);
    if (index < 0 || index >= static_cast<int>(engines_.size()) || !engines_[index])
        return;
    Engine& engine = *engines_[index];
    const std::lock_guard pinning(engine.pinning);
    // The engine on air keeps them until it goes off air: freeing would take the
    // lock its renders need, and the same song played again finds them there.
    if (engine.book.Release(presets, index == onAir_))
        ReturnFreedMemory();
}

int FluidPerformance::PinsOf(const Preset& preset) const {
    const std::lock_guard roles(roles_);
    int pins = 0;
    for (const auto& engine : engines_) {
        if (!engine)
            continue;
        const std::lock_guard pinning(engine->pinning);
        pins += engine->book.PinsOf(preset);
    }
    return pins;
}

FluidPerformance::Engine& FluidPerformance::RequireEngine(int index) const {
    if (index < 0 || index >= static_cast<int>(engines_.size()) || !engines_[index])
        throw MusicService::Error("the performance is not initialised");
    return *engines_[index];
}

} // namespace FluidSynthService
