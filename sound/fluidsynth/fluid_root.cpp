#include "fluid_root.h"

namespace FluidSynthService {

namespace {

// Until the synthesizer arrives, every set-up fails the way a machine
// without audio output would.
class UnavailableRoot : public MusicService::Root {
public:
    std::shared_ptr<MusicService::SoundDevice> CreateSoundDevice(const std::string&) override {
        throw MusicService::Error("no audio output");
    }
    std::shared_ptr<MusicService::Performance> CreatePerformance() override {
        throw MusicService::Error("no synthesizer");
    }
    std::shared_ptr<MusicService::Loader> CreateLoader() override {
        throw MusicService::Error("no synthesizer");
    }
};

} // namespace

std::shared_ptr<MusicService::Root> CreateLiveRoot() { return std::make_shared<UnavailableRoot>(); }

} // namespace FluidSynthService
