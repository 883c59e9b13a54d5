#pragma once

#include "fluid_handles.h"
#include "fluid_sound_device.h"

namespace FluidSynthService {

// The desktop's audio output, opened at once: PulseAudio (PipeWire's pulse
// server too), else ALSA, else SDL2. JACK is never tried, so no sound server
// is ever started on the user's behalf.
class LiveSoundDevice : public FluidSoundDevice {
public:
    // Throws MusicService::Error naming each output's failure when none opens.
    LiveSoundDevice();
    ~LiveSoundDevice() override;

private:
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
    SettingsPtr settings_;
    AudioDriverPtr driver_; // last member: stopped before anything it calls goes away
};

} // namespace FluidSynthService
