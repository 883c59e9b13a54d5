#pragma once

#include "fluid_sound_device.h"
#include "output_check.h"
#include "output_keeper.h"

#include <chrono>
#include <memory>

namespace FluidSynthService {

// The desktop's audio output (see OutputKeeper). The output is opened at once,
// or found to open by an OutputCheck and left closed here, so that a machine
// without one is told so at start; after that, opening, resting and reopening
// it never hold up the caller, and AwaitOutput is where a caller waits for an
// output to play through. Calls come from the event thread.
class LiveSoundDevice : public FluidSoundDevice, private DriverClient {
public:
    // Throws MusicService::Error naming each output's failure when none opens,
    // or when none has opened within `patience`.
    explicit LiveSoundDevice(std::chrono::milliseconds patience = MusicService::OutputPatience);
    // The same, with the answer of a check already under way in place of an
    // output opened here.
    explicit LiveSoundDevice(const std::shared_ptr<OutputCheck>& check,
                             std::chrono::milliseconds patience = MusicService::OutputPatience);

    bool OutputLost() override { return keeper_.Lost(); }
    // Tries every output again, as at the start, with the same settings.
    void ReopenOutput() override { keeper_.Reopen(); }
    // Closes the output: a running stream costs the sound server and this
    // program dozens of wake-ups a second, and keeps a laptop's device awake.
    void Rest() override { keeper_.Close(); }
    void Wake() override { keeper_.Open(); }
    void AwaitOutput(std::chrono::milliseconds patience) override { keeper_.Await(patience); }

private:
    void RenderForDriver(float* left, float* right, int frames) noexcept override {
        RenderAttached(left, right, frames);
    }

    OutputKeeper keeper_{*this}; // last: no render reaches the device once it goes
};

} // namespace FluidSynthService
