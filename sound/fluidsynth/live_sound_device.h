#pragma once

#include "fluid_handles.h"
#include "fluid_sound_device.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace FluidSynthService {

// The desktop's audio output, opened at once: PulseAudio (PipeWire's pulse
// server too), else ALSA, else SDL2. JACK is never tried, so no sound server
// is ever started on the user's behalf.
//
// None of these outputs tells its user that it has gone: a sound server that
// ends or restarts, a device unplugged, only stop the driver asking for sound.
// So the output counts as lost once no render has been asked for in a while.
// Calls other than the driver's come from the event thread.
class LiveSoundDevice : public FluidSoundDevice {
public:
    // Far beyond any period of the driver, and any stall of a busy machine.
    static constexpr std::chrono::seconds SilenceMeansLost{2};

    // Throws MusicService::Error naming each output's failure when none opens.
    LiveSoundDevice();
    ~LiveSoundDevice() override;

    bool OutputLost() override;
    // Tries every output again, as at the start, with the same settings.
    void ReopenOutput() override;
    // Closes the output: a running stream costs the sound server and this
    // program dozens of wake-ups a second, and keeps a laptop's device awake.
    void Rest() override;
    void Wake() override;

private:
    using Clock = std::chrono::steady_clock;

    void Open();
    void Close();
    static int Callback(void* data, int frames, int effectCount, float* effects[], int outCount,
                        float* out[]) noexcept;

    // SDL2 output needs SDL's audio set up by its user, for as long as it plays.
    class SdlAudio {
    public:
        SdlAudio() = default;
        SdlAudio(const SdlAudio&) = delete;
        SdlAudio& operator=(const SdlAudio&) = delete;
        ~SdlAudio() { Quit(); }
        // Returns the reason when SDL's audio cannot be set up, else "".
        std::string Init(bool avoidPulseAudio);
        void Quit();

    private:
        bool initialised_ = false;
    };

    SdlAudio sdl_;
    bool resting_ = false; // event thread
    // When the driver last asked for sound, in Clock ticks: written by the
    // rendering thread, read by the event thread.
    std::atomic<Clock::rep> lastRender_{0};
    static_assert(std::atomic<Clock::rep>::is_always_lock_free);
    SettingsPtr settings_;
    AudioDriverPtr driver_; // last member: stopped before anything it calls goes away
};

} // namespace FluidSynthService
