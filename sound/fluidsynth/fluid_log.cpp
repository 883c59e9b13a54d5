#include "fluid_log.h"

#include <fluidsynth.h>
#include <mutex>
#include <utility>

namespace FluidSynthService {

namespace {

thread_local std::string lastError;

void KeepError(int, const char* message, void*) {
    if (message)
        lastError = message;
}

void Drop(int, const char*, void*) {}

} // namespace

void CaptureFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, KeepError, nullptr);
        fluid_set_log_function(FLUID_ERR, KeepError, nullptr);
        fluid_set_log_function(FLUID_WARN, Drop, nullptr);
        fluid_set_log_function(FLUID_INFO, Drop, nullptr);
        fluid_set_log_function(FLUID_DBG, Drop, nullptr);
    });
}

std::string TakeFluidError() {
    return std::exchange(lastError, std::string());
}

} // namespace FluidSynthService
