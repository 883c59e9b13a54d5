#pragma once

#include "fluid_sound_device.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace FluidSynthService {

// Renders on demand, as fast as the CPU allows, into a WAV file (44.1 kHz,
// stereo, 16-bit) and to the caller.
class OfflineSoundDevice : public FluidSoundDevice {
public:
    // The most a WAV file holds: its sizes are 32-bit.
    static constexpr std::int64_t MaxWavFrames = (0xFFFFFFFFll - 36) / 4;

    // An empty path writes no file. Throws MusicService::Error when the file
    // cannot be created.
    explicit OfflineSoundDevice(const std::string& wavPath);
    ~OfflineSoundDevice() override;
    OfflineSoundDevice(const OfflineSoundDevice&) = delete;
    OfflineSoundDevice& operator=(const OfflineSoundDevice&) = delete;

    // Renders the next `frames` frames; returns them interleaved left, right.
    std::vector<float> Render(int frames);
    // Completes the WAV file's header and closes it; rendering after it is not written.
    void Finish();
    // Why the WAV file could not be written whole, or "" while all is well.
    const std::string& WriteFailure() const { return writeFailure_; }

private:
    void Write(const std::vector<float>& interleaved);
    // Keeps the first failure's reason: the one a person can act on.
    void NoteFailure(bool failed);

    std::FILE* file_ = nullptr;
    std::uint64_t dataBytes_ = 0;
    std::string writeFailure_;
};

} // namespace FluidSynthService
