/*
 * Builds the objects of the FluidSynth music system. FluidRoot makes performances and loaders from
 * its Options, and each root supplies its own sound device. LiveRoot gives its OutputCheck to its
 * first device only. OfflineRoot makes a single device that writes to its WAV path and returns it
 * on every later call.
 */
#include "fluid_root.h"

#include "fluid_loader.h"
#include "fluid_performance.h"
#include "live_sound_device.h"
#include "offline_sound_device.h"
#include "soundfont_paths.h"

#include <cstdlib>
#include <utility>

namespace FluidSynthService {

namespace {

class LiveRoot : public FluidRoot {
public:
    LiveRoot(Options options, std::shared_ptr<OutputCheck> check)
        : FluidRoot(std::move(options)), check_(std::move(check)) {}
    // The check answers for the first device only: a later one opens the output itself.
    std::shared_ptr<MusicService::SoundDevice> CreateSoundDevice(const std::string&) override {
        if (auto check = std::exchange(check_, nullptr))
            return std::make_shared<LiveSoundDevice>(check);
        // Reached once check_ has been taken, so these devices get no check.
        return std::make_shared<LiveSoundDevice>();
    }

private:
    std::shared_ptr<OutputCheck> check_;
};

} // namespace

std::shared_ptr<MusicService::Performance> FluidRoot::CreatePerformance() {
    // Paths given in the Options win; with none, the candidates come from SoundFontCandidates,
    // which gets the KESTROVA_SOUNDFONT variable or null when it is unset.
    auto paths = options_.soundFontPaths.empty()
                     ? SoundFontCandidates(std::getenv("KESTROVA_SOUNDFONT"))
                     : options_.soundFontPaths;
    return std::make_shared<FluidPerformance>(std::move(paths), options_.baseGain,
                                              options_.spareEngine, options_.thinBursts,
                                              options_.holdSetUp);
}

std::shared_ptr<MusicService::Loader> FluidRoot::CreateLoader() {
    return std::make_shared<FluidLoader>();
}

std::shared_ptr<MusicService::Root> CreateLiveRoot() {
    // Default Options: a spare engine, thinned bursts, set-up at once, and the system's usual
    // SoundFont places.
    return CreateLiveRoot(Options{});
}

std::shared_ptr<MusicService::Root> CreateLiveRoot(Options options) {
    return std::make_shared<LiveRoot>(std::move(options), nullptr);
}

std::shared_ptr<MusicService::Root> CreateLiveRoot(std::shared_ptr<OutputCheck> check) {
    Options options;
    // Only this overload holds the set-up, so the first synthesizer waits for BeginSetUp or the
    // first song; the other Options stay at their defaults.
    options.holdSetUp = true;
    return std::make_shared<LiveRoot>(std::move(options), std::move(check));
}

OfflineRoot::OfflineRoot(std::string wavPath, Options options)
    : FluidRoot(std::move(options)), wavPath_(std::move(wavPath)) {}

std::shared_ptr<MusicService::SoundDevice> OfflineRoot::CreateSoundDevice(const std::string&) {
    // Made on the first call; deviceId is ignored, and later calls share this same device and its
    // WAV path.
    if (!device_)
        device_ = std::make_shared<OfflineSoundDevice>(wavPath_);
    return device_;
}

std::shared_ptr<OfflineRoot> CreateOfflineRoot(const std::string& wavPath, Options options) {
    return std::make_shared<OfflineRoot>(wavPath, std::move(options));
}

} // namespace FluidSynthService
