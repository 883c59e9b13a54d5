#pragma once

// The outside music system that turns MIDI files into sound. Only the sound
// module calls it. Objects are held by shared references: nullptr is "none",
// and dropping the last reference releases the object.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace MusicService {

// Every operation reports failure by throwing this, with a readable message.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The performance's own set-up, which went on after InitPerformance returned,
// failed: nothing will ever play through it.
class SetUpError : public Error {
public:
    using Error::Error;
};

// How long PLAY waits for an output that is being opened: far longer than any
// sound server that answers takes, short enough that a stalled one is told.
inline constexpr std::chrono::milliseconds OutputPatience{2000};

// Wide enough for any toolkit's native window id.
using WindowHandle = std::intptr_t;

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    virtual void SetCooperativeLevel(WindowHandle window, std::int32_t level) = 0;
    // True once the output no longer takes sound: its sound server went away, its
    // device was unplugged. Cheap enough to ask several times a second.
    virtual bool OutputLost() = 0;
    // Closes a lost output and opens the system's output afresh, for whatever
    // was playing through it. May return before the output is open: see AwaitOutput.
    virtual void ReopenOutput() = 0;
    // Nothing is to play for now: the output may close, so that the sound server
    // sees no stream and the sound device can suspend, until Wake. Never waits.
    virtual void Rest() {}
    // Opens a resting output again, ahead of what will play; harmless when the
    // output is open. May return before it is open: see AwaitOutput.
    virtual void Wake() {}
    // Waits at most `patience` for what Wake and ReopenOutput asked for; throws
    // when no output could be opened, or none was open in time.
    virtual void AwaitOutput(std::chrono::milliseconds /*patience*/) {}
};

// Where a playing song stands: from its start, within the pass that plays,
// and how many times it has gone back to repeat.
struct PlayPosition {
    std::chrono::microseconds fromStart{0};
    std::int64_t jumpsBack = 0;
};

class SegmentState {
public:
    virtual ~SegmentState() = default;
};

class Performance;

class Segment {
public:
    virtual ~Segment() = default;
    virtual void SetStandardMidiFile() = 0;
    virtual void Download(const std::shared_ptr<Performance>& performance) = 0;
    virtual void SetRepeats(std::int32_t repeats) = 0;
    virtual void SetStartPoint(std::int32_t startTick) = 0;
    virtual void Unload(const std::shared_ptr<Performance>& performance) = 0;
    // From the song's start to its end; zero when the music system cannot tell.
    virtual std::chrono::microseconds Length() const { return {}; }
};

class Performance {
public:
    virtual ~Performance() = default;
    virtual void InitPerformance(const std::shared_ptr<SoundDevice>& device,
                                 WindowHandle window) = 0;
    // Set-up may go on after InitPerformance has returned. `ended` is called once
    // it has ended, from any thread and perhaps at once: with "" when it
    // succeeded, else with why it failed.
    virtual void WhenSetUp(std::function<void(const std::string& failure)> ended) { ended({}); }
    // Begins the set-up that a music system holds back until its caller's
    // window is up (where its root says so); harmless when it has begun.
    virtual void BeginSetUp() {}
    virtual void SetPort(std::int32_t port, std::int32_t channelGroups) = 0;
    virtual std::shared_ptr<SegmentState> PlaySegment(const std::shared_ptr<Segment>& segment,
                                                      std::int32_t flags,
                                                      std::int32_t startTime) = 0;
    // With a segment and its state, stops that playing; with none and none, stops everything.
    virtual void StopSegment(const std::shared_ptr<Segment>& segment,
                             const std::shared_ptr<SegmentState>& state, std::int32_t stopTime,
                             std::int32_t flags) = 0;
    virtual void CloseDown() = 0;
    // Where the playing `state` stands; nothing once it has stopped or ended,
    // or when the music system cannot tell.
    virtual std::optional<PlayPosition>
    PositionOf(const std::shared_ptr<SegmentState>& /*state*/) const {
        return std::nullopt;
    }
    // Hundredths of a decibel, -2000 to 2000 from the volume bar.
    virtual void SetMasterVolume(std::int32_t volume) = 0;
    // Moves the playing `state` to `fromStart` in the song's own time, every
    // part as playing from the start would have left it. False when the music
    // system cannot seek.
    virtual bool Seek(const std::shared_ptr<SegmentState>& /*state*/,
                      std::chrono::microseconds /*fromStart*/) {
        return false;
    }
    // How fast songs play against their own time, 0.5 to 2, their pitch kept.
    // False when the music system cannot change it.
    virtual bool SetRate(double /*rate*/) { return false; }
};

class Loader {
public:
    virtual ~Loader() = default;
    virtual void SetSearchDirectory(const std::string& directory) = 0;
    virtual std::shared_ptr<Segment> LoadSegment(const std::string& path) = 0;
    // Reads the file at path and downloads it to the performance ahead of time,
    // off the caller's thread, so that a later LoadSegment of the same unchanged
    // file returns it at once. A hint: a loader may ignore it.
    virtual void Prefetch(const std::string& /*path*/,
                          const std::shared_ptr<Performance>& /*performance*/) {}
};

// Factory of the objects above.
class Root {
public:
    virtual ~Root() = default;
    // An empty device id asks for the system's default output.
    virtual std::shared_ptr<SoundDevice> CreateSoundDevice(const std::string& deviceId) = 0;
    virtual std::shared_ptr<Performance> CreatePerformance() = 0;
    virtual std::shared_ptr<Loader> CreateLoader() = 0;
};

} // namespace MusicService
