#include "live_sound_device.h"

#include "fluid_log.h"
#include "sound/smf/smf_song.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace FluidSynthService {

namespace {

// 512 frames at 44.1 kHz is 11.6 ms a buffer: PLAY is heard at once and the
// PulseAudio driver keeps up on a busy machine.
constexpr int PeriodFrames = 512;
constexpr int PeriodCount = 2;

SettingsPtr OutputSettings(const char* driver) {
    SettingsPtr settings(new_fluid_settings());
    if (!settings)
        throw MusicService::Error("cannot create FluidSynth settings");
    fluid_settings_setstr(settings.get(), "audio.driver", driver);
    fluid_settings_setnum(settings.get(), "synth.sample-rate", Smf::SampleRate);
    fluid_settings_setint(settings.get(), "audio.period-size", PeriodFrames);
    fluid_settings_setint(settings.get(), "audio.periods", PeriodCount);
    fluid_settings_setstr(settings.get(), "audio.sample-format", "float");
    fluid_settings_setstr(settings.get(), "audio.pulseaudio.media-role", "music");
    return settings;
}

bool IsSocket(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The PulseAudio client library starts a server of its own when it finds none
// running; a music player has no business doing that. So the PulseAudio
// output is only tried when a server was named or its socket is there.
bool PulseServerRunning() {
    if (std::getenv("PULSE_SERVER"))
        return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && IsSocket(std::string(runtime) + "/pulse/native"))
        return true;
    return IsSocket("/run/user/" + std::to_string(::getuid()) + "/pulse/native") ||
           IsSocket("/run/pulse/native") || IsSocket("/var/run/pulse/native");
}

} // namespace

LiveSoundDevice::LiveSoundDevice() {
    CaptureFluidLog();
    std::string failures;
    for (const char* driver : {"pulseaudio", "alsa", "sdl2"}) {
        if (std::string(driver) == "pulseaudio" && !PulseServerRunning()) {
            failures += "pulseaudio: no server running";
            continue;
        }
        TakeFluidError();
        auto settings = OutputSettings(driver);
        AudioDriverPtr opened(new_fluid_audio_driver2(settings.get(), Callback, this));
        if (opened) {
            driverName_ = driver;
            settings_ = std::move(settings);
            driver_ = std::move(opened);
            return;
        }
        std::string reason = TakeFluidError();
        failures += std::string(failures.empty() ? "" : "; ") + driver + ": " +
                    (reason.empty() ? "cannot be opened" : reason);
    }
    throw MusicService::Error("no audio output could be opened (" + failures + ")");
}

LiveSoundDevice::~LiveSoundDevice() {
    driver_.reset();
}

int LiveSoundDevice::Callback(void* data, int frames, int effectCount, float* effects[],
                              int outCount, float* out[]) {
    for (int i = 0; i < effectCount; ++i)
        std::fill_n(effects[i], frames, 0.0f);
    for (int i = 2; i < outCount; ++i)
        std::fill_n(out[i], frames, 0.0f);
    if (outCount >= 2)
        static_cast<LiveSoundDevice*>(data)->RenderAttached(out[0], out[1], frames);
    return FLUID_OK;
}

} // namespace FluidSynthService
