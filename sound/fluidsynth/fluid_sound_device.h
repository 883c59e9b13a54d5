#pragma once

#include "sound/music_service.h"

#include <memory>
#include <mutex>

namespace FluidSynthService {

// What a sound device plays: called on the device's rendering thread.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void Render(float* left, float* right, int frames) = 0;
};

// A sound device renders whatever performance is attached to it, and silence
// when none is.
class FluidSoundDevice : public MusicService::SoundDevice {
public:
    void SetCooperativeLevel(MusicService::WindowHandle window, std::int32_t level) override;

    // After Detach returns, the source is no longer called.
    void Attach(std::shared_ptr<AudioSource> source);
    void Detach(const AudioSource* source);

protected:
    // Rendering thread.
    void RenderAttached(float* left, float* right, int frames);

private:
    std::mutex mutex_; // held while the attached source renders
    std::shared_ptr<AudioSource> source_;
};

} // namespace FluidSynthService
