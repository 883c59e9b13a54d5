#include "pulse_output_tap.h"

#include "audible.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pulse/simple.h>

namespace {

using PulseOutputTap::Clock;

// Calls into the tap come from the PulseAudio library's callers, with no
// object of ours to carry the state: one instance for the process.
struct TapState {
    std::atomic<int> playbackFormat{PA_SAMPLE_INVALID};
    std::atomic<int> playbackStreams{0};
    std::atomic<Clock::rep> firstSound{0}; // 0: nothing audible since Arm
};

TapState& State() {
    static TapState state;
    return state;
}

template <typename Function> Function Next(const char* name) {
    void* next = dlsym(RTLD_NEXT, name);
    if (!next) {
        // The synthesizer's library, opened by the program itself, brings the PulseAudio
        // library in out of the global scope that RTLD_NEXT searches.
        if (void* library = dlopen("libpulse-simple.so.0", RTLD_LAZY | RTLD_NOLOAD))
            next = dlsym(library, name);
    }
    if (!next) {
        std::fprintf(stderr, "play latency: %s not found in the PulseAudio library\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(next);
}

template <typename Sample> bool HoldsSound(const void* data, std::size_t bytes) {
    const auto* bytePointer = static_cast<const char*>(data);
    for (std::size_t at = 0; at + sizeof(Sample) <= bytes; at += sizeof(Sample)) {
        Sample sample;
        std::memcpy(&sample, bytePointer + at, sizeof sample);
        if (IsAudible(sample))
            return true;
    }
    return false;
}

bool HoldsSound(const void* data, std::size_t bytes, int format) {
    switch (format) {
    case PA_SAMPLE_FLOAT32NE:
        return HoldsSound<float>(data, bytes);
    case PA_SAMPLE_S16NE:
        return HoldsSound<std::int16_t>(data, bytes);
    default: { // a format the tap does not decode: any bit set counts
        const auto* bytePointer = static_cast<const unsigned char*>(data);
        for (std::size_t at = 0; at < bytes; ++at)
            if (bytePointer[at] != 0)
                return true;
        return false;
    }
    }
}

} // namespace

extern "C" pa_simple* pa_simple_new(const char* server, const char* name,
                                    pa_stream_direction_t direction, const char* device,
                                    const char* streamName, const pa_sample_spec* sampleFormat,
                                    const pa_channel_map* map, const pa_buffer_attr* attributes,
                                    int* error) {
    static const auto next = Next<decltype(&pa_simple_new)>("pa_simple_new");
    if (direction == PA_STREAM_PLAYBACK && sampleFormat) {
        State().playbackFormat = sampleFormat->format;
        ++State().playbackStreams;
    }
    return next(server, name, direction, device, streamName, sampleFormat, map, attributes, error);
}

extern "C" int pa_simple_write(pa_simple* stream, const void* data, std::size_t bytes, int* error) {
    static const auto next = Next<decltype(&pa_simple_write)>("pa_simple_write");
    // The moment of hand-over: before the library copies the buffer or waits for room.
    const auto now = Clock::now().time_since_epoch().count();
    auto& state = State();
    if (state.firstSound.load(std::memory_order_acquire) == 0 &&
        HoldsSound(data, bytes, state.playbackFormat.load(std::memory_order_relaxed))) {
        Clock::rep none = 0;
        state.firstSound.compare_exchange_strong(none, now, std::memory_order_acq_rel);
    }
    return next(stream, data, bytes, error);
}

namespace PulseOutputTap {

void Arm() {
    State().firstSound.store(0, std::memory_order_release);
}

std::optional<Clock::time_point> FirstSound() {
    const auto at = State().firstSound.load(std::memory_order_acquire);
    if (at == 0)
        return std::nullopt;
    return Clock::time_point(Clock::duration(at));
}

int PlaybackStreams() {
    return State().playbackStreams.load();
}

} // namespace PulseOutputTap
