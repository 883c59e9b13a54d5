#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

// Listens to a PulseAudio source (a sink's monitor) the way a recording of it
// would: `parec` records it as 32-bit float, and each chunk is stamped as it
// arrives. Sound from any process playing to the sink is heard.
class SinkMonitor {
public:
    using Clock = std::chrono::steady_clock;

    // Starts recording `source`; exits the program when parec cannot be started.
    explicit SinkMonitor(const std::string& source);
    ~SinkMonitor();
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // Forgets what was heard so far.
    void Arm();
    // When the first audible chunk arrived since Arm, waiting for it up to `timeout`.
    std::optional<Clock::time_point> WaitForSound(Clock::duration timeout);
    // Waits until the recording has been silent for `quiet`; false after `timeout`.
    bool WaitForSilence(Clock::duration quiet, Clock::duration timeout);

private:
    void Listen();
    void Heard(bool audible, Clock::time_point at);

    pid_t recorder_ = -1;
    int output_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    bool recording_ = false; // data has arrived and the recorder still runs
    std::optional<Clock::time_point> heard_;
    Clock::time_point lastSound_{};
    std::thread listener_; // last: started once everything it uses exists
};
