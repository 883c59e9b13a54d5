#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace Smf {

// What FluidSynth sets a controller to when the synthesizer is reset.
std::uint8_t ControllerStart(int number);
// Whether FluidSynth's "reset all controllers" (controller 121) leaves a
// controller as it is; every other one goes back to its start value.
bool KeptByControllerReset(int number);

// One channel of the synthesizer as a song's events leave it: what a chase
// must set again, notes included.
struct ChannelState {
    // Bend range, fine and coarse tuning, tuning program and tuning bank.
    static constexpr int Registered = 5;
    // Non-registered parameters remembered per channel; a song that sets more
    // loses the ones it set longest ago.
    static constexpr int Nonregistered = 8;

    struct Parameter {
        std::uint8_t msb = 0;
        std::uint8_t lsb = 0;
        std::uint16_t select = 0; // FluidSynth's sum of LSBs 100 to 102 under MSB 120
        std::uint8_t dataMsb = 0;
        std::uint8_t dataLsb = 0;
        bool used = false;
        bool operator==(const Parameter&) const = default;
    };

    std::array<std::uint8_t, 128> controllers{};
    std::uint8_t program = 0;
    // The bank select in force when the program was chosen, which later bank
    // selects do not change.
    std::uint8_t programBankMsb = 0;
    std::uint8_t programBankLsb = 0;
    std::uint16_t bend = 8192;
    std::uint8_t pressure = 0;
    std::array<std::array<std::uint8_t, 2>, Registered> registered{};
    std::array<Parameter, Nonregistered> nonregistered{};
    bool nrpnSelected = false;
    std::uint16_t nrpnSelect = 0;

    // Notes: a key sounds with its velocity (0: silent) while it is down or a
    // pedal holds it.
    std::array<std::uint8_t, 128> velocity{};
    std::array<std::uint8_t, 128> keyPressure{};
    std::bitset<128> down;
    std::bitset<128> latched; // by the sostenuto pedal

    ChannelState();
    bool operator==(const ChannelState&) const = default;

    void OnNoteOn(std::uint8_t key, std::uint8_t velocity);
    void OnNoteOff(std::uint8_t key);
    void OnController(std::uint8_t number, std::uint8_t value);
    void OnProgram(std::uint8_t number);
    void ReleaseAll(); // every note released with the pedals up

    bool Sustained() const { return controllers[64] >= 64; }
    bool SostenutoDown() const { return controllers[66] >= 64; }

private:
    void ResetControllers();
    void OnDataEntry(std::uint8_t value);
    void SilenceUnheld();
};

} // namespace Smf
