#pragma once

#include "smf_song.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace Smf {

// The synthesizer renders in blocks of this many frames; events take effect
// at the start of the block they fall in.
inline constexpr int BlockFrames = 64;

// What the sequencer plays into. Called only from inside Sequencer::Render,
// on the thread that renders.
class SynthPort {
public:
    virtual ~SynthPort() = default;
    // A channel message, or a system exclusive message (status 0xF0, its bytes
    // without F0 and F7 in `sysex`).
    virtual void Send(const Event& event, std::span<const std::uint8_t> sysex) = 0;
    // Every voice off at once, controllers and programs back to their defaults.
    virtual void Silence() = 0;
    // Every note released, so that what sounds dies away on its own.
    virtual void ReleaseAll() = 0;
    // One block of BlockFrames frames.
    virtual void RenderBlock(float* left, float* right) = 0;
};

// Plays one song at a time into a SynthPort, on the clock of the frames it
// renders: the event thread hands songs over with Play and Stop, the audio
// thread calls Render, and neither waits on the other for more than the
// rendering of one buffer.
class Sequencer {
public:
    using PlayId = std::uint64_t;

    explicit Sequencer(SynthPort& port) : port_(port) {}

    // Starts `song` at the next block, from `startTick`; when it ends it plays
    // `repeats` more times from its beginning, each pass right where the last
    // one ended (a negative count repeats until stopped). Replaces whatever
    // was playing.
    PlayId Play(std::shared_ptr<const Song> song, std::int64_t startTick, std::int32_t repeats);
    // Silences the song started as `id` if it is still playing.
    void Stop(PlayId id);
    void StopAll();
    bool IsPlaying(PlayId id) const;

    // Audio thread: renders `frames` frames into the two channels.
    void Render(float* left, float* right, int frames);
    // Frames rendered so far.
    std::int64_t Clock() const;

private:
    struct Playing {
        PlayId id = 0;
        std::shared_ptr<const Song> song;
        std::int64_t startFrame = 0;
        std::int32_t repeatsLeft = 0;
        bool started = false;
        std::int64_t passOrigin = 0; // clock frame of the pass's frame 0
        std::size_t next = 0;        // next event of the pass
    };

    void Begin(Playing& playing);
    void Dispatch(std::int64_t blockEnd);
    void RenderBlock();

    SynthPort& port_;
    mutable std::mutex mutex_;
    // Everything below is guarded by mutex_.
    std::unique_ptr<Playing> playing_;
    std::unique_ptr<Playing> finished_; // a song that ended, freed by the event thread
    PlayId lastId_ = 0;
    bool silenceRequested_ = false;
    std::int64_t clock_ = 0;
    float blockLeft_[BlockFrames] = {};
    float blockRight_[BlockFrames] = {};
    int blockUsed_ = BlockFrames;
};

} // namespace Smf
