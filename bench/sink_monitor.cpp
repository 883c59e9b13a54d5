/*
 * Runs parec on a PulseAudio source as raw stereo 32-bit float at 44100 Hz into a pipe, and a
 * listener thread reads that pipe, stamping each read on the steady clock and judging it audible
 * when any whole sample in it passes IsAudible. Heard records each chunk under mutex_ and wakes
 * changed_. Callers Arm to forget earlier sound, then WaitForSound for the first audible chunk, or
 * WaitForSilence until lastSound_ is old enough. The destructor stops parec, which ends the pipe
 * and so the listener, then joins the thread and reaps the process.
 */
#include "sink_monitor.h"

#include "audible.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

SinkMonitor::SinkMonitor(const std::string& source) {
    int pipeEnds[2];
    // Both ends close on exec, so parec inherits neither directly; the dup2 action gives it the
    // write end as stdout, and that copy does not carry the flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A small fragment: chunks arrive as the sink plays them, not in large batches.
    std::string arguments[] = {
        "parec",        "--device=" + source, "--raw",           "--format=float32le",
        "--rate=44100", "--channels=2",       "--latency-msec=2"};
    // The extra slot stays null and ends argv, as posix_spawnp requires.
    char* argv[std::size(arguments) + 1] = {};
    for (std::size_t i = 0; i < std::size(arguments); ++i)
        argv[i] = arguments[i].data();
    const int failed = posix_spawnp(&recorder_, "parec", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or read would never see end of file when parec exits and
    // the listener would never stop.
    close(pipeEnds[1]);
    if (failed != 0) {
        std::fprintf(stderr, "play latency: cannot start parec: %s\n", std::strerror(failed));
        std::exit(1);
    }
    output_ = pipeEnds[0];
    listener_ = std::thread([this] { Listen(); });
}

SinkMonitor::~SinkMonitor() {
    // Terminating parec closes the pipe, so the listener's read returns 0 and the thread ends;
    // output_ is closed only after the join, so the listener never reads a closed descriptor.
    kill(recorder_, SIGTERM);
    listener_.join();
    waitpid(recorder_, nullptr, 0);
    close(output_);
}

void SinkMonitor::Listen() {
    std::array<char, 4096> buffer;
    std::size_t kept = 0; // bytes of a sample split between two reads
    for (;;) {
        const ssize_t got = read(output_, buffer.data() + kept, buffer.size() - kept);
        const auto at = Clock::now();
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const std::size_t filled = kept + static_cast<std::size_t>(got);
        // Only whole floats are examined; the tail waits for the next read. For example, kept 2
        // and got 4093 give filled 4095, whole 4092 and 3 bytes kept.
        const std::size_t whole = filled / sizeof(float) * sizeof(float);
        bool audible = false;
        for (std::size_t offset = 0; offset < whole && !audible; offset += sizeof(float)) {
            float sample;
            std::memcpy(&sample, buffer.data() + offset, sizeof sample);
            audible = IsAudible(sample);
        }
        kept = filled - whole;
        std::memmove(buffer.data(), buffer.data() + whole, kept);
        // Silent chunks are reported too, so the first one sets recording_ and wakes a
        // WaitForSilence that is waiting for the recording to start.
        Heard(audible, at);
    }
    // On end of file or a read error, recording_ goes false, and WaitForSilence can then only time
    // out.
    std::lock_guard lock(mutex_);
    recording_ = false;
    changed_.notify_all();
}

void SinkMonitor::Heard(bool audible, Clock::time_point at) {
    std::lock_guard lock(mutex_);
    if (!recording_) {
        recording_ = true;
        // Quiet time is counted from the first chunk's arrival, not from the clock's epoch.
        lastSound_ = at;
    }
    if (audible) {
        lastSound_ = at;
        if (!heard_)
            heard_ = at;
    }
    changed_.notify_all();
}

void SinkMonitor::Arm() {
    std::lock_guard lock(mutex_);
    heard_.reset();
}

std::optional<SinkMonitor::Clock::time_point> SinkMonitor::WaitForSound(Clock::duration timeout) {
    std::unique_lock lock(mutex_);
    // Returns empty when the timeout passes first; sound heard after Arm but before this call is
    // returned at once.
    changed_.wait_for(lock, timeout, [this] { return heard_.has_value(); });
    return heard_;
}

bool SinkMonitor::WaitForSilence(Clock::duration quiet, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto now = Clock::now();
        if (recording_ && now - lastSound_ >= quiet)
            return true;
        if (now >= deadline)
            return false;
        // Sleeps until the deadline or until quiet would be reached, whichever is earlier, unless
        // a chunk wakes it first. With quiet at 500 ms and the last sound 200 ms ago, it waits at
        // most 300 ms.
        changed_.wait_until(lock, std::min(deadline, recording_ ? lastSound_ + quiet : deadline));
    }
}
