/*
 * Defines the function pointers declared in the header, all null at first, and fills them by
 * opening the FluidSynth and SDL shared libraries with dlopen and looking each name up with dlsym.
 * OpenFluidSynth does this once per process and keeps the outcome, so every caller sees the first
 * result.
 */
#include "fluid_library.h"

#include "sound/music_service.h"

#include <dlfcn.h>
#include <exception>
#include <mutex>
#include <string>

// The names the runtime libraries go by, as their packages install them.
#if FLUIDSYNTH_VERSION_MAJOR != 2
#error "libfluidsynth.so.3 is FluidSynth 2's library"
#endif
#if SDL_MAJOR_VERSION != 2
#error "libSDL2-2.0.so.0 is SDL 2's library"
#endif

namespace FluidSynthService {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define KESTROVA_DEFINE_FUNCTION(name) decltype(&::name) name = nullptr;
KESTROVA_FLUIDSYNTH_FUNCTIONS(KESTROVA_DEFINE_FUNCTION)
KESTROVA_SDL_FUNCTIONS(KESTROVA_DEFINE_FUNCTION)
#undef KESTROVA_DEFINE_FUNCTION
#pragma GCC diagnostic pop

namespace {

// Never closed: the functions are called until the program ends.
void* OpenLibrary(const char* name) {
    // RTLD_NOW resolves every symbol at open, so a missing dependency fails here and not at a
    // first call; RTLD_LOCAL keeps these symbols out of lookups for libraries loaded later.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        throw MusicService::Error(std::string("cannot open ") + name + ": " +
                                  (why ? why : "unknown error"));
    }
    return library;
}

template <typename Function>
void Find(void* library, const char* libraryName, const char* name, Function& function) {
    // The void* from dlsym is cast to the pointer's own decltype type; null counts as missing.
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function) {
        throw MusicService::Error(std::string(libraryName) + " has no " + name);
    }
}

void OpenBoth() {
    constexpr const char* FluidSynthName = "libfluidsynth.so.3";
    constexpr const char* SdlName = "libSDL2-2.0.so.0";
    // FluidSynth is opened first; when SDL then fails, the exception names SDL.
    void* fluidSynth = OpenLibrary(FluidSynthName);
    void* sdl = OpenLibrary(SdlName);
#define KESTROVA_FIND_IN_FLUIDSYNTH(name) Find(fluidSynth, FluidSynthName, #name, name);
#define KESTROVA_FIND_IN_SDL(name) Find(sdl, SdlName, #name, name);
    KESTROVA_FLUIDSYNTH_FUNCTIONS(KESTROVA_FIND_IN_FLUIDSYNTH)
    KESTROVA_SDL_FUNCTIONS(KESTROVA_FIND_IN_SDL)
#undef KESTROVA_FIND_IN_FLUIDSYNTH
#undef KESTROVA_FIND_IN_SDL
}

} // namespace

void OpenFluidSynth() {
    static std::once_flag once;
    static std::exception_ptr failure;
    // The lambda catches everything, so call_once counts the first run as done even when it fails,
    // and OpenBoth never runs a second time.
    std::call_once(once, [] {
        try {
            OpenBoth();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace FluidSynthService
