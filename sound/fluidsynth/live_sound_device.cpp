/*
 * Each constructor blocks until an output opens or `patience` runs out, and throws when none
 * opens.
 */
#include "live_sound_device.h"

namespace FluidSynthService {

LiveSoundDevice::LiveSoundDevice(std::chrono::milliseconds patience) {
    keeper_.Open();
    keeper_.Await(patience);
}

LiveSoundDevice::LiveSoundDevice(const std::shared_ptr<OutputCheck>& check,
                                 std::chrono::milliseconds patience) {
    check->Await(patience);
}

} // namespace FluidSynthService
