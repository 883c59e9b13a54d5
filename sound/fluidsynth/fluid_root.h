#pragma once

#include "sound/music_service.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace FluidSynthService {

class OfflineSoundDevice;
class OutputCheck;

// How loud the synthesizer plays at master volume 0: typical General MIDI
// songs at a comfortable level with room before clipping.
inline constexpr float BaseGain = 0.2f;

struct Options {
    std::vector<std::string> soundFontPaths; // empty: the system's usual places
    float baseGain = BaseGain;
    // A second synthesizer, so that a song's instruments are read while another
    // plays without the output waiting for them. A render of one song needs none.
    bool spareEngine = true;
    // No more note-ons at one instant than the synthesizer has voices: beyond
    // them a dense burst only steals its own voices, and would take the audio
    // thread longer than the sound it renders lasts. Off only to compare.
    bool thinBursts = true;
    // The first synthesizer is made at BeginSetUp, or at the first song, instead
    // of at once: reading the SoundFont while the window shows slows it.
    bool holdSetUp = false;
};

// The music system the program plays through: FluidSynth on the desktop's
// audio output.
std::shared_ptr<MusicService::Root> CreateLiveRoot();
std::shared_ptr<MusicService::Root> CreateLiveRoot(Options options);
// The program's own: its first sound device takes the check's answer instead of
// opening the output, and its performances hold their set-up.
std::shared_ptr<MusicService::Root> CreateLiveRoot(std::shared_ptr<OutputCheck> check);

// What every root of this music system makes alike: the performance on a
// FluidSynth synth and the loader; the sound device is each root's own.
class FluidRoot : public MusicService::Root {
public:
    explicit FluidRoot(Options options) : options_(std::move(options)) {}
    std::shared_ptr<MusicService::Performance> CreatePerformance() override;
    std::shared_ptr<MusicService::Loader> CreateLoader() override;

private:
    Options options_;
};

// The same music system rendering into a WAV file (or nowhere, with an empty
// path) at the caller's pace: every sound device it creates is the one device.
class OfflineRoot : public FluidRoot {
public:
    OfflineRoot(std::string wavPath, Options options);
    std::shared_ptr<MusicService::SoundDevice>
    CreateSoundDevice(const std::string& deviceId) override;

    // The device, once CreateSoundDevice has made it.
    std::shared_ptr<OfflineSoundDevice> Device() const { return device_; }

private:
    std::string wavPath_;
    std::shared_ptr<OfflineSoundDevice> device_;
};

std::shared_ptr<OfflineRoot> CreateOfflineRoot(const std::string& wavPath, Options options = {});

} // namespace FluidSynthService
