#pragma once

#include "sound/music_service.h"

#include <memory>

namespace FluidSynthService {

// The music system the program plays through: FluidSynth on the desktop's
// audio output.
std::shared_ptr<MusicService::Root> CreateLiveRoot();

} // namespace FluidSynthService
