#pragma once

#include <string>

namespace FluidSynthService {

// FluidSynth reports its failures through a log that would otherwise go to
// standard error. The last error of the calling thread is kept here instead,
// so that it ends up in the message of the MusicService::Error it caused.
// Opens the synthesizer's library first (OpenFluidSynth), so that whoever is
// about to call it starts here, and throws as that does.
void CaptureFluidLog();
// The last error FluidSynth logged on this thread since the previous call, or "".
std::string TakeFluidError();

} // namespace FluidSynthService
