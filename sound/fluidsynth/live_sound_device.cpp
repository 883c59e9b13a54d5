#include "live_sound_device.h"

namespace FluidSynthService {

LiveSoundDevice::LiveSoundDevice(std::chrono::milliseconds patience) {
    keeper_.Open();
    keeper_.Await(patience);
}

} // namespace FluidSynthService
