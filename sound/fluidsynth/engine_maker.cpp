#include "engine_maker.h"

#include "soundfont_file.h"
#include "synth_engine.h"

namespace FluidSynthService {

EngineMaker::EngineMaker(const std::string& soundFontPath, float gain)
    : soundFont_(std::make_shared<const SoundFontFile>(soundFontPath)), gain_(gain) {
    MakeAnother();
}

EngineMaker::~EngineMaker() {
    if (next_.valid())
        next_.wait();
}

void EngineMaker::MakeAnother() {
    if (next_.valid())
        return;
    next_ = std::async(std::launch::async, [soundFont = soundFont_, gain = gain_] {
        return std::make_shared<SynthEngine>(soundFont, gain);
    });
}

std::shared_ptr<SynthEngine> EngineMaker::Take(float gain) {
    MakeAnother();
    auto engine = std::exchange(next_, {}).get();
    engine->SetGain(gain);
    return engine;
}

} // namespace FluidSynthService
