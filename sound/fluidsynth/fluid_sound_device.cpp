#include "fluid_sound_device.h"

#include <algorithm>
#include <string>
#include <thread>

namespace FluidSynthService {

void FluidSoundDevice::SetCooperativeLevel(MusicService::WindowHandle, std::int32_t level) {
    // Normal, priority, exclusive and write-primary: all mean "share the output" here.
    if (level < 1 || level > 4)
        throw MusicService::Error("unknown cooperative level " + std::to_string(level));
}

void FluidSoundDevice::Attach(std::shared_ptr<AudioSource> source) {
    if (owned_)
        Detach(owned_.get());
    owned_ = std::move(source);
    source_.store(owned_.get());
}

void FluidSoundDevice::Detach(const AudioSource* source) {
    if (!owned_ || owned_.get() != source)
        return;
    // The rendering thread announces a render before it looks at the source,
    // and this thread withdraws the source before it looks at the rendering
    // thread (both sequentially consistent): a render that still saw the
    // source is seen here, and waited for.
    source_.store(nullptr);
    while (rendering_.load())
        std::this_thread::yield();
    owned_.reset();
}

void FluidSoundDevice::RenderAttached(float* left, float* right, int frames) noexcept {
    rendering_.store(true);
    if (AudioSource* source = source_.load()) {
        source->Render(left, right, frames);
    } else {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
    }
    rendering_.store(false);
}

} // namespace FluidSynthService
