#include "engine_maker.h"

#include "soundfont_file.h"
#include "synth_engine.h"

namespace FluidSynthService {

EngineMaker::EngineMaker(const std::string& soundFontPath, float gain, bool thinBursts,
                         Ended firstEnded)
    : soundFont_(std::make_shared<const SoundFontFile>(soundFontPath)), gain_(gain),
      thinBursts_(thinBursts) {
    const std::lock_guard lock(lock_);
    MakeAnotherLocked(std::move(firstEnded));
}

EngineMaker::~EngineMaker() {
    if (next_.valid())
        next_.wait();
}

void EngineMaker::MakeAnother() {
    const std::lock_guard lock(lock_);
    MakeAnotherLocked({});
}

void EngineMaker::MakeAnotherLocked(Ended ended) {
    if (next_.valid())
        return;
    next_ = std::async(std::launch::async, [soundFont = soundFont_, gain = gain_,
                                            thinBursts = thinBursts_, ended = std::move(ended)] {
        try {
            auto engine = std::make_shared<SynthEngine>(soundFont, gain, thinBursts);
            if (ended)
                ended({});
            return engine;
        } catch (const std::exception& error) {
            if (ended)
                ended(error.what());
            throw;
        }
    });
}

std::shared_ptr<SynthEngine> EngineMaker::Take() {
    std::future<std::shared_ptr<SynthEngine>> next;
    {
        const std::lock_guard lock(lock_);
        MakeAnotherLocked({});
        next = std::exchange(next_, {});
    }
    try {
        return next.get();
    } catch (const std::exception& error) {
        throw MusicService::SetUpError(error.what());
    }
}

} // namespace FluidSynthService
