#pragma once

#include "sound/music_service.h"

#include <chrono>
#include <memory>
#include <thread>

namespace FluidSynthService {

// Whom an output's driver renders for; called on the driver's thread.
class DriverClient {
public:
    virtual ~DriverClient() = default;
    virtual void RenderForDriver(float* left, float* right, int frames) noexcept = 0;
};

// The desktop's audio output, opened, closed and opened afresh on a thread of
// its own. A sound server that has stopped answering without going away (a
// frozen PulseAudio, a stuck PipeWire) blocks whoever connects to it, and
// whoever deletes a driver whose thread is stuck writing to it: those waits
// happen here, never on the caller's thread. A driver that cannot be deleted
// at once is handed to a thread that deletes it when it can, or never, if the
// process ends first.
//
// PulseAudio (PipeWire's pulse server too) is tried first, then ALSA, then
// SDL2. JACK is never tried, so no sound server is ever started on the user's
// behalf.
//
// None of these outputs tells its user that it has gone: a sound server that
// ends or restarts, a device unplugged, only stop the driver asking for sound.
// So the output counts as lost once no render has been asked for in a while.
class OutputKeeper {
public:
    // Far beyond any period of the driver, and any stall of a busy machine.
    static constexpr std::chrono::seconds SilenceMeansLost{2};

    // Renders for `client` until the keeper goes; opens nothing yet.
    explicit OutputKeeper(DriverClient& client);
    // Never waits for a sound server: once it returns, the client is no longer
    // called, whatever became of the driver.
    ~OutputKeeper();
    OutputKeeper(const OutputKeeper&) = delete;
    OutputKeeper& operator=(const OutputKeeper&) = delete;

    // Ask for the output open (harmless when it is), closed, or opened afresh
    // in place of the one open; each returns at once.
    void Open();
    void Close();
    void Reopen();
    // Waits at most `patience` for what was asked last; throws
    // MusicService::Error naming each output's failure when none opened, or
    // TimedOut(patience) when none had opened in time.
    void Await(std::chrono::milliseconds patience);
    static MusicService::Error TimedOut(std::chrono::milliseconds patience);
    // True when the output was asked for and takes no sound: none could be
    // opened, or its driver has stopped asking for sound. A render under way
    // is not a lost output, however long it takes; an output being opened is
    // not lost yet.
    bool Lost();

private:
    struct Link;
    struct Output;
    struct Shared;

    void Ask(bool open, bool fresh);
    static void Run(const std::shared_ptr<Shared>& shared);
    static std::unique_ptr<Output> OpenOutput(const std::shared_ptr<Link>& link);
    // Deletes the output, waiting for that at most `patience`.
    static void Retire(std::unique_ptr<Output> output, std::chrono::milliseconds patience);
    static int Callback(void* data, int frames, int effectCount, float* effects[], int outCount,
                        float* out[]) noexcept;

    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

} // namespace FluidSynthService
