#pragma once

#include "part_setup.h"
#include "smf_song.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace Smf {

// The synthesizer renders in blocks of this many frames; events take effect
// at the start of the block they fall in.
inline constexpr int BlockFrames = 64;

// Played from frame 0, where a song's loop jumps back to its start for the
// `jump`th time, counting from 0: after a pass of at least a block, so that a
// short song cannot make the sequencer spin. A marked loop's jumps are each
// rounded from an exact sum, so that no pass adds up the rounding of the ones
// before; an unmarked song keeps the whole frames it has always repeated by.
std::int64_t JumpFrame(const Song& song, std::int64_t jump);
// How long a song played from frame 0 lasts when it jumps back `jumps` times,
// the last pass through to the song's end.
std::int64_t PlayedFrames(const Song& song, std::int64_t jumps);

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
// thread calls Render. Neither ever waits for the other: requests pass through
// a one-slot mailbox the audio thread empties at each block, and songs it is
// done with go back through a small ring to be freed on the event thread.
class Sequencer {
public:
    using PlayId = std::uint64_t;

    explicit Sequencer(SynthPort& port) : port_(port) {}
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;
    ~Sequencer(); // after the audio thread has stopped rendering

    // Starts `song` at the next block, from `startTick`; at the end of its loop
    // (the song's end when it marks none) it jumps back to the loop's start
    // `repeats` more times, each pass right where the last one ended (a
    // negative count repeats until stopped). Replaces whatever was playing.
    PlayId Play(std::shared_ptr<const Song> song, std::int64_t startTick, std::int32_t repeats);
    // Silences the song started as `id` if it is still playing.
    void Stop(PlayId id);
    void StopAll();
    bool IsPlaying(PlayId id) const;

    // Moves the song started as `id`, if it still plays, to `songFrame` of the
    // song (clamped to its length): at the next block what sounds fades out
    // within a few milliseconds, and the song goes on from there with every
    // part as playing from the start would have left it, the notes sounding
    // there struck again. A marked loop's passes go on from there as from a
    // start at that place: a place in the intro plays the intro, then the loop.
    // The repeats left and the jumps back counted so far stay.
    void Seek(PlayId id, std::int64_t songFrame);

    // How fast songs play against their own time, from MinRate to MaxRate
    // (clamped), from the next block on and without a gap. Only when events
    // come changes: the pitch stays, and positions and lengths stay in the
    // song's own time.
    static constexpr double MinRate = 0.5;
    static constexpr double MaxRate = 2.0;
    void SetRate(double rate);
    double Rate() const { return rate_.load(std::memory_order_relaxed); }

    // Where the song started as `id` stands, for a panel that shows it: the
    // frame within the pass that plays, counted from the song's start, and how
    // many times it has gone back to repeat. Nothing once it has stopped or
    // ended. Frames the synthesizer has rendered, not yet those heard.
    struct Progress {
        std::int64_t frame = 0;
        std::int64_t jumpsBack = 0;
    };
    std::optional<Progress> ProgressOf(PlayId id) const;

    // At most `limit` note-ons of one block reach the synthesizer: its
    // polyphony. Beyond it, notes that start at the same instant can only steal
    // each other's voices, while each steal costs the audio thread time; the
    // last ones are kept, as the synthesizer would keep them. A note-off then
    // reaches it only for a key a note-on started, and not yet ended. Blocks
    // with fewer note-ons sound exactly as without a limit. Set before the
    // first render; 0, the default, hands every event over.
    void LimitNoteOnsPerBlock(int limit) { noteOnLimit_ = limit; }

    // Audio thread: renders `frames` frames into the two channels.
    void Render(float* left, float* right, int frames) noexcept;
    // Frames rendered so far.
    std::int64_t Clock() const { return clock_.load(std::memory_order_acquire); }
    // How far songs have advanced in their own time: the clock at rate 1.
    std::int64_t SongClock() const { return songClock_.load(std::memory_order_acquire); }

    // How long a seek takes to fade out what sounds.
    static constexpr int FadeBlocks = 4;
    // The most notes a chase strikes in one block: each costs the synthesizer
    // some 10 us, and a song held under the pedals may have hundreds sounding.
    // The song goes on once the last is struck.
    static constexpr int ChaseNoteOnsPerBlock = 32;
    // And the most events of any kind: a song may pass thousands of system
    // exclusive messages on to the synthesizer, which a chase sends again.
    static constexpr int ChaseEventsPerBlock = 1024;

private:
    struct Playing {
        PlayId id = 0;
        std::shared_ptr<const Song> song;
        std::int64_t startFrame = 0;
        std::int32_t repeatsLeft = 0;
        bool started = false;
        std::int64_t passOrigin = 0;  // clock frame of the pass's frame 0
        std::size_t next = 0;         // next event of the pass
        std::int64_t jumps = 0;       // back to the loop's start, or the song's
        std::int64_t jumpsBefore = 0; // counted before a seek, for ProgressOf
        // From a seek: replaces the playing of the same id; Begin sends the chase.
        bool seek = false;
        bool chased = false;
        EventList chase;
        std::size_t chaseSent = 0;    // events of the chase sent so far
        std::size_t chaseDropped = 0; // note-ons of the chase still to leave out
        // A marked loop only.
        std::int64_t firstJump = 0; // clock frame of the first jump back
        bool startedPastLoop = false;
    };

    // The mailbox holds a Playing* to start, or one of these, tagged in the
    // low bits a Playing* never has.
    using Request = std::uintptr_t;
    static constexpr Request NoRequest = 0;
    static constexpr Request StopAllRequest = 1;
    static Request StopIfRequest(PlayId id) { return static_cast<Request>(id << 2 | 2); }

    // Event thread.
    Request TakeBackRequest();
    void Post(Request request);
    void FreeRetired();
    static void Discard(Request request);
    static void PlaceAt(Playing& playing, std::int64_t songFrame);

    // Audio thread.
    void TakeRequest();
    void TakeSeek(Playing* seek);
    std::int64_t SongFramesOfBlock();
    void Fade();
    void Retire(Playing* playing);
    void Begin(Playing& playing);
    bool SendChase(Playing& playing);
    void Dispatch(std::int64_t blockEnd);
    void DispatchLoop(std::int64_t blockEnd);
    void End(Playing& playing);
    void Send(const Song& song, std::size_t from, std::size_t to);
    void SendThinned(const Song& song, std::size_t from, std::size_t to);
    void SendMade(const EventList& list);
    std::size_t NoteOnsBeyondLimit(const EventList& list) const;
    void SendMadeEvent(const EventList& list, const Event& event, std::size_t& dropped);
    void Silence();
    void RenderBlock();
    void Show(const Playing& playing);

    SynthPort& port_;

    std::atomic<Request> mailbox_{NoRequest};
    static constexpr std::size_t RetiredSlots = 16;
    std::array<std::atomic<Playing*>, RetiredSlots> retired_{};
    std::atomic<std::size_t> retiredWritten_{0}; // by the audio thread
    std::atomic<std::size_t> retiredRead_{0};    // by the event thread
    std::atomic<PlayId> endedId_{0};             // the last song that ended on its own
    std::atomic<std::int64_t> clock_{0};
    std::atomic<std::int64_t> songClock_{0};
    std::atomic<double> rate_{1.0};
    // Where the song plays, for ProgressOf: written by the audio thread at each
    // start and jump, read whole by the event thread, which tries again while
    // the count is odd or changed under it.
    std::atomic<std::uint64_t> shownCount_{0};
    std::atomic<PlayId> shownId_{0};
    std::atomic<std::int64_t> shownOrigin_{0}; // clock frame of the pass's song frame 0
    std::atomic<std::int64_t> shownJumps_{0};

    // Event thread only.
    PlayId lastId_ = 0;
    bool lastStopped_ = false;
    std::shared_ptr<const Song> lastSong_; // of lastId_, for Seek

    int noteOnLimit_ = 0; // set before rendering starts

    // Audio thread only.
    Playing* playing_ = nullptr;
    // With a limit: the keys of every channel that a note-on started and no
    // note-off has ended since, as far as this sequencer can tell.
    std::bitset<Channels * 128> sounding_;
    bool silenceRequested_ = false;
    double rateCarry_ = 0; // song time short of a whole frame, carried to the next block
    int fadeLeft_ = 0;     // blocks of a seek's fade still to render
    float blockLeft_[BlockFrames] = {};
    float blockRight_[BlockFrames] = {};
    int blockUsed_ = BlockFrames;
};

} // namespace Smf
