#include "live_sound_device.h"

#include "fluid_log.h"
#include "sound/smf/smf_song.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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
    Open();
}

bool LiveSoundDevice::OutputLost() {
    if (resting_)
        return false;
    if (!driver_)
        return true;
    const Clock::duration quiet =
        Clock::now().time_since_epoch() - Clock::duration(lastRender_.load());
    return quiet > SilenceMeansLost;
}

void LiveSoundDevice::ReopenOutput() {
    // The old driver's thread has ended or ends now: none of its renders
    // overlaps the new driver's.
    Close();
    Open();
    resting_ = false;
}

void LiveSoundDevice::Rest() {
    if (resting_)
        return;
    Close();
    resting_ = true;
}

void LiveSoundDevice::Wake() {
    if (!resting_)
        return;
    Open();
    resting_ = false;
}

void LiveSoundDevice::Close() {
    driver_.reset();
    settings_.reset();
    sdl_.Quit();
}

void LiveSoundDevice::Open() {
    CaptureFluidLog();
    std::vector<std::string> failures;
    bool pulseRunning = PulseServerRunning();
    for (std::string driver : {"pulseaudio", "alsa", "sdl2"}) {
        if (driver == "pulseaudio" && !pulseRunning) {
            failures.push_back("pulseaudio: no server running");
            continue;
        }
        if (driver == "sdl2") {
            if (auto reason = sdl_.Init(!pulseRunning); !reason.empty()) {
                failures.push_back("sdl2: " + reason);
                continue;
            }
        }
        TakeFluidError();
        auto settings = OutputSettings(driver.c_str());
        // A new driver's first render comes a period after it opens, not at once.
        lastRender_.store(Clock::now().time_since_epoch().count());
        AudioDriverPtr opened(new_fluid_audio_driver2(settings.get(), Callback, this));
        if (opened) {
            settings_ = std::move(settings);
            driver_ = std::move(opened);
            return;
        }
        std::string reason = TakeFluidError();
        if (reason.empty() && driver == "sdl2")
            reason = SDL_GetError();
        failures.push_back(driver + ": " + (reason.empty() ? "cannot be opened" : reason));
    }
    sdl_.Quit();
    std::string message = "no audio output could be opened";
    for (std::size_t i = 0; i < failures.size(); ++i)
        message += (i == 0 ? " (" : "; ") + failures[i];
    throw MusicService::Error(message + ")");
}

LiveSoundDevice::~LiveSoundDevice() {
    driver_.reset();
}

std::string LiveSoundDevice::SdlAudio::Init(bool avoidPulseAudio) {
    // SDL's own PulseAudio output would start a server where none runs.
    if (avoidPulseAudio)
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,alsa,jack,sndio,oss");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return SDL_GetError();
    initialised_ = true;
    return {};
}

void LiveSoundDevice::SdlAudio::Quit() {
    if (std::exchange(initialised_, false))
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int LiveSoundDevice::Callback(void* data, int frames, int effectCount, float* effects[],
                              int outCount, float* out[]) noexcept {
    for (int i = 0; i < effectCount; ++i)
        std::fill_n(effects[i], frames, 0.0f);
    for (int i = 2; i < outCount; ++i)
        std::fill_n(out[i], frames, 0.0f);
    auto* device = static_cast<LiveSoundDevice*>(data);
    device->lastRender_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    if (outCount >= 2)
        device->RenderAttached(out[0], out[1], frames);
    return FLUID_OK;
}

} // namespace FluidSynthService
