/*
 * Renders the music system offline into float sample buffers for tests. OfflineService builds an
 * offline root and the Dx7DSndSupport sound module on top of it, and SetUp must succeed before
 * music is loaded or played. FluidParts builds a performance and a loader straight from a root
 * instead. SongFolder gives each instance its own temporary folder for MIDI files, and Rms and
 * Peak measure what was rendered.
 */
#pragma once

// The sound module on the real music system, rendering offline into memory.

#include "smf_builder.h"
#include "sound/dx7_dsnd_support.h"
#include "sound/fluidsynth/fluid_loader.h"
#include "sound/fluidsynth/fluid_performance.h"
#include "sound/fluidsynth/fluid_root.h"
#include "sound/fluidsynth/offline_sound_device.h"
#include "sound/smf/smf_song.h"
#include "support/recording_music_service.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

struct OfflineService {
    explicit OfflineService(FluidSynthService::Options options = {})
        : root(FluidSynthService::CreateOfflineRoot("", std::move(options))) {}

    bool SetUp() { return sound.InitDirectSound(1, 2) && sound.InitDirectMusic(); }

    std::vector<float> Render(double seconds) {
        // Seconds become a whole frame count by rounding, not truncation: 0.5 s gives lround(0.5 *
        // Smf::SampleRate) frames.
        return root->Device()->Render(static_cast<int>(std::lround(seconds * Smf::SampleRate)));
    }

    std::shared_ptr<FluidSynthService::OfflineRoot> root;
    RecordingMessageBoxes boxes;
    // Declared after root and boxes, so both exist when it is built. The lambda reads root through
    // this on every call, so the object must stay where it was made: a copy's module would still
    // reach the first object's root.
    Dx7DSndSupport sound{[this] { return root; }, boxes};
};

// The music system's own objects, set up as the sound module sets them up.
struct FluidParts {
    FluidParts() {
        performance->InitPerformance(root->CreateSoundDevice(""), 0);
        // Null if the root's loader is not a FluidLoader.
        loader = std::dynamic_pointer_cast<FluidSynthService::FluidLoader>(root->CreateLoader());
    }
    std::vector<float> Render(double seconds) {
        return root->Device()->Render(static_cast<int>(std::lround(seconds * Smf::SampleRate)));
    }

    std::shared_ptr<FluidSynthService::OfflineRoot> root = FluidSynthService::CreateOfflineRoot("");
    // Built from root, which is declared first and so initialised first. Null if the root's
    // performance is not a FluidPerformance.
    std::shared_ptr<FluidSynthService::FluidPerformance> performance =
        std::dynamic_pointer_cast<FluidSynthService::FluidPerformance>(root->CreatePerformance());
    std::shared_ptr<FluidSynthService::FluidLoader> loader;
};

// A folder of MIDI files for one test, removed afterwards.
struct SongFolder {
    SongFolder() { std::filesystem::create_directories(path); }
    ~SongFolder() { std::filesystem::remove_all(path); }

    std::string Write(const std::string& name, const SmfBuilder::Bytes& bytes) const {
        auto file = (path / name).string();
        SmfBuilder::WriteFile(file, bytes);
        return file;
    }

    // The process id and this object's address keep apart the folders of parallel test processes
    // and of several SongFolders in one process.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("kestrova-songs-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(reinterpret_cast<std::uintptr_t>(this)));
};

inline double Rms(const std::vector<float>& samples, std::size_t from = 0) {
    double sum = 0;
    for (std::size_t i = from; i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    // A range that is empty, or starts at or past the end, gives 0 instead of dividing by zero;
    // {3, 4} gives sqrt((9 + 16) / 2), about 3.54.
    return samples.size() > from ? std::sqrt(sum / double(samples.size() - from)) : 0.0;
}

inline float Peak(const std::vector<float>& samples, std::size_t from = 0,
                  std::size_t to = SIZE_MAX) {
    float peak = 0;
    // The end is clipped to the sample count, so the default SIZE_MAX reads to the end; an empty
    // range gives 0.
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}
