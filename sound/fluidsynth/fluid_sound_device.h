#pragma once

#include "sound/music_service.h"

#include <atomic>
#include <memory>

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
    // A device that renders at its caller's pace has no output to lose.
    bool OutputLost() override { return false; }
    void ReopenOutput() override {}

    // After Detach returns, the source is no longer called.
    void Attach(std::shared_ptr<AudioSource> source);
    void Detach(const AudioSource* source);

protected:
    // Rendering thread. Never waits: the event thread is the one that waits,
    // in Detach, for a render under way to end.
    void RenderAttached(float* left, float* right, int frames) noexcept;

private:
    std::shared_ptr<AudioSource> owned_; // event thread
    std::atomic<AudioSource*> source_{nullptr};
    std::atomic<bool> rendering_{false};
};

} // namespace FluidSynthService
