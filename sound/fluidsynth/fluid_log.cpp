/*
 * Routes FluidSynth's log into a per-thread buffer: panics and errors overwrite the calling
 * thread's last message, lower levels are discarded, and TakeFluidError hands the message over and
 * clears it.
 */
#include "fluid_log.h"

#include "fluid_library.h"

#include <cstdio>
#include <mutex>

namespace FluidSynthService {

namespace {

// A fixed buffer: FluidSynth may log on the audio thread, which must not allocate.
thread_local char lastError[512];

void KeepError(int, const char* message, void*) noexcept {
    if (message)
        std::snprintf(lastError, sizeof lastError, "%s", message);
}

void Drop(int, const char*, void*) noexcept {}

} // namespace

void CaptureFluidLog() {
    OpenFluidSynth();
    static std::once_flag once;
    // Handlers are installed once per process, though every call still opens the library.
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, KeepError, nullptr);
        fluid_set_log_function(FLUID_ERR, KeepError, nullptr);
        fluid_set_log_function(FLUID_WARN, Drop, nullptr);
        fluid_set_log_function(FLUID_INFO, Drop, nullptr);
        fluid_set_log_function(FLUID_DBG, Drop, nullptr);
    });
}

std::string TakeFluidError() {
    std::string error(lastError);
    lastError[0] = '\0';
    return error;
}

} // namespace FluidSynthService
