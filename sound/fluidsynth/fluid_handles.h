/*
 * unique_ptr types whose deleters hand each FluidSynth object to its delete function through the
 * pointers OpenFluidSynth fills, so these handles may be freed only after it has succeeded.
 */
#pragma once

#include "fluid_library.h"

#include <memory>

namespace FluidSynthService {

struct SettingsDeleter {
    void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};
struct AudioDriverDeleter {
    void operator()(fluid_audio_driver_t* driver) const { delete_fluid_audio_driver(driver); }
};

using SettingsPtr = std::unique_ptr<fluid_settings_t, SettingsDeleter>;
using SynthPtr = std::unique_ptr<fluid_synth_t, SynthDeleter>;
using AudioDriverPtr = std::unique_ptr<fluid_audio_driver_t, AudioDriverDeleter>;

} // namespace FluidSynthService
