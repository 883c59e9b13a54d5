#pragma once

#include <future>
#include <memory>
#include <string>

namespace FluidSynthService {

class SoundFontFile;
class SynthEngine;

// Makes synthesizers on a thread of its own: reading a SoundFont's presets takes
// a tenth of a second, which the window should not wait for at start, nor PLAY
// later on. One is made at once; MakeAnother starts the next. Not thread-safe.
class EngineMaker {
public:
    // Opens the SoundFont at once; throws MusicService::Error when it cannot.
    EngineMaker(const std::string& soundFontPath, float gain);
    ~EngineMaker(); // waits for a synthesizer being made
    EngineMaker(const EngineMaker&) = delete;
    EngineMaker& operator=(const EngineMaker&) = delete;

    // Starts making one more, unless one is made or being made already.
    void MakeAnother();
    // The synthesizer made or being made, once it is ready; starts one when
    // none is. Throws MusicService::Error when the SoundFont cannot be loaded.
    std::shared_ptr<SynthEngine> Take(float gain);

private:
    std::shared_ptr<const SoundFontFile> soundFont_;
    float gain_;
    std::future<std::shared_ptr<SynthEngine>> next_;
};

} // namespace FluidSynthService
