#include "fluid_sound_device.h"

#include <algorithm>
#include <string>

namespace FluidSynthService {

void FluidSoundDevice::SetCooperativeLevel(MusicService::WindowHandle, std::int32_t level) {
    // Normal, priority, exclusive and write-primary: all mean "share the output" here.
    if (level < 1 || level > 4)
        throw MusicService::Error("unknown cooperative level " + std::to_string(level));
}

void FluidSoundDevice::Attach(std::shared_ptr<AudioSource> source) {
    std::lock_guard lock(mutex_);
    source_ = std::move(source);
}

void FluidSoundDevice::Detach(const AudioSource* source) {
    std::shared_ptr<AudioSource> detached;
    std::lock_guard lock(mutex_);
    if (source_.get() == source)
        detached = std::move(source_);
}

void FluidSoundDevice::RenderAttached(float* left, float* right, int frames) {
    std::lock_guard lock(mutex_);
    if (source_) {
        source_->Render(left, right, frames);
    } else {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
    }
}

} // namespace FluidSynthService
