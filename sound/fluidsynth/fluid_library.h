#pragma once

// The synthesizer's library, and the SDL it can play through, are opened when they are first
// needed instead of when the program starts. Linked, they and the forty libraries they bring were
// loaded before main, in every start before the window could show; now the window's process
// loads them on the thread that first makes a synthesizer or opens an output, and an
// OutputCheck's copy loads them to try the output.
//
// In this namespace the pointers below stand in for the libraries' functions under the same
// names, so that the code reads as if it were linked: a name here hides the library's own, and
// being a variable it keeps argument-dependent lookup from finding that one too. They are set
// once, by OpenFluidSynth, and only read after it.

#include <SDL.h>
#include <fluidsynth.h>

#define KESTROVA_FLUIDSYNTH_FUNCTIONS(F)                                                           \
    F(new_fluid_settings)                                                                          \
    F(delete_fluid_settings)                                                                       \
    F(fluid_settings_setint)                                                                       \
    F(fluid_settings_setnum)                                                                       \
    F(fluid_settings_setstr)                                                                       \
    F(fluid_set_log_function)                                                                      \
    F(new_fluid_synth)                                                                             \
    F(delete_fluid_synth)                                                                          \
    F(new_fluid_audio_driver2)                                                                     \
    F(delete_fluid_audio_driver)                                                                   \
    F(new_fluid_defsfloader)                                                                       \
    F(fluid_sfloader_set_callbacks)                                                                \
    F(fluid_sfont_get_preset)                                                                      \
    F(fluid_synth_add_sfloader)                                                                    \
    F(fluid_synth_sfload)                                                                          \
    F(fluid_synth_get_sfont_by_id)                                                                 \
    F(fluid_synth_pin_preset)                                                                      \
    F(fluid_synth_unpin_preset)                                                                    \
    F(fluid_synth_set_sample_rate)                                                                 \
    F(fluid_synth_set_gain)                                                                        \
    F(fluid_synth_set_channel_type)                                                                \
    F(fluid_synth_get_polyphony)                                                                   \
    F(fluid_synth_get_active_voice_count)                                                          \
    F(fluid_synth_write_float)                                                                     \
    F(fluid_synth_system_reset)                                                                    \
    F(fluid_synth_all_sounds_off)                                                                  \
    F(fluid_synth_all_notes_off)                                                                   \
    F(fluid_synth_deactivate_tuning)                                                               \
    F(fluid_synth_noteon)                                                                          \
    F(fluid_synth_noteoff)                                                                         \
    F(fluid_synth_cc)                                                                              \
    F(fluid_synth_program_change)                                                                  \
    F(fluid_synth_bank_select)                                                                     \
    F(fluid_synth_pitch_bend)                                                                      \
    F(fluid_synth_channel_pressure)                                                                \
    F(fluid_synth_key_pressure)                                                                    \
    F(fluid_synth_sysex)

#define KESTROVA_SDL_FUNCTIONS(F)                                                                  \
    F(SDL_SetHint)                                                                                 \
    F(SDL_InitSubSystem)                                                                           \
    F(SDL_QuitSubSystem)                                                                           \
    F(SDL_GetError)

namespace FluidSynthService {

// Naming a function the library marks deprecated is not calling it: where one is called, the
// call says why.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define KESTROVA_DECLARE_FUNCTION(name) extern decltype(&::name) name;
KESTROVA_FLUIDSYNTH_FUNCTIONS(KESTROVA_DECLARE_FUNCTION)
KESTROVA_SDL_FUNCTIONS(KESTROVA_DECLARE_FUNCTION)
#undef KESTROVA_DECLARE_FUNCTION
#pragma GCC diagnostic pop

// Opens the libraries and finds every function above, once, from any thread. Throws
// MusicService::Error naming what is missing; every later call throws the same.
void OpenFluidSynth();

} // namespace FluidSynthService
