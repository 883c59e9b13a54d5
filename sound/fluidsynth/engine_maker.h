#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace FluidSynthService {

class SoundFontFile;
class SynthEngine;

// Makes synthesizers on a thread of its own: reading a SoundFont's presets takes
// a tenth of a second, which the window should not wait for at start, nor PLAY
// later on. One is made at once, or when first asked for; MakeAnother starts
// the next. Thread-safe.
class EngineMaker {
public:
    using Ended = std::function<void(const std::string& failure)>;

    // Opens the SoundFont at once; throws MusicService::Error when it cannot.
    // `firstEnded` is called on the making thread once the first synthesizer is
    // made (with "") or has failed (with why). Unless `makeFirstNow`, the first
    // is made at the first MakeAnother or Take.
    EngineMaker(const std::string& soundFontPath, float gain, bool thinBursts, Ended firstEnded,
                bool makeFirstNow = true);
    ~EngineMaker(); // never waits for a synthesizer being made
    EngineMaker(const EngineMaker&) = delete;
    EngineMaker& operator=(const EngineMaker&) = delete;

    // Starts making one more, unless one is made or being made already.
    void MakeAnother();
    // The synthesizer made or being made, once it is ready; starts one when
    // none is. Throws MusicService::SetUpError when the SoundFont cannot be
    // loaded. It may wait a while: hold no lock that others need.
    std::shared_ptr<SynthEngine> Take();

private:
    void MakeAnotherLocked();

    std::shared_ptr<const SoundFontFile> soundFont_;
    float gain_;
    bool thinBursts_;
    std::mutex lock_;
    Ended firstEnded_;                               // under lock_, until the first is begun
    std::future<std::shared_ptr<SynthEngine>> next_; // under lock_
};

} // namespace FluidSynthService
