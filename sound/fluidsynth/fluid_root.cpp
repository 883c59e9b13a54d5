#include "fluid_root.h"

#include "fluid_loader.h"
#include "fluid_performance.h"
#include "live_sound_device.h"
#include "offline_sound_device.h"
#include "soundfont_paths.h"

namespace FluidSynthService {

namespace {

std::shared_ptr<MusicService::Performance> MakePerformance(const Options& options) {
    auto paths = options.soundFontPaths.empty() ? DefaultSoundFontPaths() : options.soundFontPaths;
    return std::make_shared<FluidPerformance>(std::move(paths), options.baseGain);
}

class LiveRoot : public MusicService::Root {
public:
    explicit LiveRoot(Options options) : options_(std::move(options)) {}

    std::shared_ptr<MusicService::SoundDevice> CreateSoundDevice(const std::string&) override {
        return std::make_shared<LiveSoundDevice>();
    }
    std::shared_ptr<MusicService::Performance> CreatePerformance() override {
        return MakePerformance(options_);
    }
    std::shared_ptr<MusicService::Loader> CreateLoader() override {
        return std::make_shared<FluidLoader>();
    }

private:
    Options options_;
};

} // namespace

std::shared_ptr<MusicService::Root> CreateLiveRoot() {
    return CreateLiveRoot(Options{});
}

std::shared_ptr<MusicService::Root> CreateLiveRoot(Options options) {
    return std::make_shared<LiveRoot>(std::move(options));
}

OfflineRoot::OfflineRoot(std::string wavPath, Options options)
    : wavPath_(std::move(wavPath)), options_(std::move(options)) {}

std::shared_ptr<MusicService::SoundDevice> OfflineRoot::CreateSoundDevice(const std::string&) {
    if (!device_)
        device_ = std::make_shared<OfflineSoundDevice>(wavPath_);
    return device_;
}

std::shared_ptr<MusicService::Performance> OfflineRoot::CreatePerformance() {
    return MakePerformance(options_);
}

std::shared_ptr<MusicService::Loader> OfflineRoot::CreateLoader() {
    return std::make_shared<FluidLoader>();
}

std::shared_ptr<OfflineRoot> CreateOfflineRoot(const std::string& wavPath, Options options) {
    return std::make_shared<OfflineRoot>(wavPath, std::move(options));
}

} // namespace FluidSynthService
