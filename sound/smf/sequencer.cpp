#include "sequencer.h"

#include "chase.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Smf {

namespace {

bool IsNote(const Event& event) {
    auto kind = event.status & 0xF0;
    return kind == 0x80 || kind == 0x90 || kind == 0xA0;
}

bool IsNoteOn(const Event& event) {
    return (event.status & 0xF0) == 0x90 && event.data2 != 0;
}

bool IsNoteOff(const Event& event) {
    return (event.status & 0xF0) == 0x80 || ((event.status & 0xF0) == 0x90 && event.data2 == 0);
}

std::size_t KeyOf(const Event& event) {
    return static_cast<std::size_t>(ChannelOf(event.port, event.status & 0x0F)) * 128 +
           (event.data1 & 0x7F);
}

std::span<const std::uint8_t> SysexOf(const Song& song, const Event& event) {
    return event.status == 0xF0 ? song.SysexOf(event) : std::span<const std::uint8_t>{};
}

} // namespace

std::int64_t JumpFrame(const Song& song, std::int64_t jump) {
    const SongLoop& loop = song.loop;
    // Far past any render, and far enough below the 64-bit limit that adding a
    // song's length or a clock to it cannot overflow: a jump that would come
    // later never comes.
    constexpr double Never = 0x1p61;
    if (!loop.marked) {
        const auto pass = std::max<std::int64_t>(song.lengthFrames, BlockFrames);
        if (static_cast<double>(jump + 1) * static_cast<double>(pass) >= Never)
            return static_cast<std::int64_t>(Never);
        return (jump + 1) * pass;
    }
    const double pass =
        std::max(loop.exactEndFrame - loop.exactStartFrame, static_cast<double>(BlockFrames));
    return std::llround(std::min(loop.exactEndFrame + static_cast<double>(jump) * pass, Never));
}

std::int64_t PlayedFrames(const Song& song, std::int64_t jumps) {
    if (jumps <= 0)
        return song.lengthFrames;
    return JumpFrame(song, jumps - 1) - song.loop.startFrame + song.lengthFrames;
}

namespace {

bool IsSong(std::uintptr_t request) {
    return request != 0 && (request & 3) == 0;
}

} // namespace

Sequencer::~Sequencer() {
    Discard(mailbox_.exchange(NoRequest));
    FreeRetired();
    std::unique_ptr<Playing> playing(playing_);
}

Sequencer::PlayId Sequencer::Play(std::shared_ptr<const Song> song, std::int64_t startTick,
                                  std::int32_t repeats) {
    FreeRetired();
    auto playing = std::make_unique<Playing>();
    playing->song = std::move(song);
    playing->startFrame = playing->song->FrameAtTick(std::max<std::int64_t>(startTick, 0));
    // Started at or past its end, a song without a loop has nothing left of its first pass,
    // and the next begins at once: catching up pass by pass from the song's start would
    // spin the audio thread for as many passes as the start lies past the end.
    if (!playing->song->loop.marked)
        playing->startFrame = std::min(playing->startFrame, playing->song->lengthFrames);
    playing->repeatsLeft = repeats;
    playing->startedPastLoop =
        playing->song->loop.marked && startTick >= playing->song->loop.endTick;
    playing->id = ++lastId_;
    lastStopped_ = false;
    lastSong_ = playing->song;
    // A song the audio thread has not taken yet is replaced before it starts.
    Discard(TakeBackRequest());
    Post(reinterpret_cast<Request>(playing.release()));
    return lastId_;
}

// Everything a seek needs is made here, on the event thread: the audio thread
// only sends the chase's events.
void Sequencer::PlaceAt(Playing& playing, std::int64_t songFrame) {
    const Song& song = *playing.song;
    playing.startFrame = std::clamp<std::int64_t>(songFrame, 0, song.lengthFrames);
    playing.startedPastLoop = song.loop.marked && playing.startFrame >= song.loop.endFrame;
    const auto first =
        std::lower_bound(song.events.begin(), song.events.end(), playing.startFrame,
                         [](const Event& e, std::int64_t frame) { return e.frame < frame; });
    playing.chase = ChaseFromReset(song, static_cast<std::size_t>(first - song.events.begin()));
    playing.chased = true;
}

void Sequencer::Seek(PlayId id, std::int64_t songFrame) {
    FreeRetired();
    if (!IsPlaying(id) || !lastSong_)
        return;
    auto playing = std::make_unique<Playing>();
    playing->id = id;
    playing->song = lastSong_;
    PlaceAt(*playing, songFrame);
    const Request pending = TakeBackRequest();
    if (IsSong(pending)) {
        auto* waiting = reinterpret_cast<Playing*>(pending);
        // Not begun yet: it begins at the new place, with nothing to fade.
        if (!waiting->seek) {
            waiting->startFrame = playing->startFrame;
            waiting->startedPastLoop = playing->startedPastLoop;
            waiting->chase = std::move(playing->chase);
            waiting->chased = true;
            Post(pending);
            return;
        }
        Discard(pending);
    } else if (pending != NoRequest) {
        // A stop on its way wins.
        Post(pending);
        return;
    }
    playing->seek = true;
    Post(reinterpret_cast<Request>(playing.release()));
}

void Sequencer::SetRate(double rate) {
    rate_.store(std::clamp(rate, MinRate, MaxRate), std::memory_order_relaxed);
}

void Sequencer::Stop(PlayId id) {
    FreeRetired();
    Request pending = TakeBackRequest();
    if (IsSong(pending)) {
        // Stopping a song before it started stops what it would have replaced too.
        if (reinterpret_cast<Playing*>(pending)->id == id) {
            Discard(pending);
            pending = StopAllRequest;
            lastStopped_ = true;
        }
    } else if (id == lastId_ && !lastStopped_) {
        // Only the last song started can still be playing.
        if (pending != StopAllRequest)
            pending = StopIfRequest(id);
        lastStopped_ = true;
    }
    if (pending != NoRequest)
        Post(pending);
}

void Sequencer::StopAll() {
    FreeRetired();
    Discard(TakeBackRequest());
    lastStopped_ = true;
    Post(StopAllRequest);
}

bool Sequencer::IsPlaying(PlayId id) const {
    return id == lastId_ && !lastStopped_ && endedId_.load(std::memory_order_acquire) != id;
}

std::optional<Sequencer::Progress> Sequencer::ProgressOf(PlayId id) const {
    if (!IsPlaying(id))
        return std::nullopt;
    // The audio thread shows a pass in a few stores; it is only ever between
    // them for a moment, and never waits, so a few tries always find it still.
    for (int tries = 0; tries < 1000; ++tries) {
        const auto before = shownCount_.load(std::memory_order_acquire);
        if (before % 2 != 0)
            continue;
        const PlayId shown = shownId_.load(std::memory_order_relaxed);
        const std::int64_t origin = shownOrigin_.load(std::memory_order_relaxed);
        const std::int64_t jumps = shownJumps_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (shownCount_.load(std::memory_order_relaxed) != before)
            continue;
        // Not begun yet: at its start.
        if (shown != id)
            return Progress{};
        // Just past a jump the clock may still stand in the block before it.
        return Progress{std::max<std::int64_t>(SongClock() - origin, 0), jumps};
    }
    return Progress{};
}

void Sequencer::Show(const Playing& playing) {
    const auto count = shownCount_.load(std::memory_order_relaxed);
    shownCount_.store(count + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    shownId_.store(playing.id, std::memory_order_relaxed);
    shownOrigin_.store(playing.passOrigin, std::memory_order_relaxed);
    shownJumps_.store(playing.jumpsBefore + playing.jumps, std::memory_order_relaxed);
    shownCount_.store(count + 2, std::memory_order_release);
}

Sequencer::Request Sequencer::TakeBackRequest() {
    return mailbox_.exchange(NoRequest, std::memory_order_acq_rel);
}

void Sequencer::Post(Request request) {
    // The audio thread only ever empties the mailbox, so nothing is overwritten.
    mailbox_.store(request, std::memory_order_release);
}

void Sequencer::Discard(Request request) {
    if (IsSong(request))
        std::unique_ptr<Playing> discarded(reinterpret_cast<Playing*>(request));
}

void Sequencer::FreeRetired() {
    const std::size_t written = retiredWritten_.load(std::memory_order_acquire);
    std::size_t read = retiredRead_.load(std::memory_order_relaxed);
    for (; read != written; ++read)
        std::unique_ptr<Playing> freed(
            retired_[read % RetiredSlots].load(std::memory_order_relaxed));
    retiredRead_.store(read, std::memory_order_release);
}

void Sequencer::TakeRequest() {
    const Request request = mailbox_.exchange(NoRequest, std::memory_order_acq_rel);
    if (request == NoRequest)
        return;
    if (IsSong(request)) {
        auto* next = reinterpret_cast<Playing*>(request);
        if (next->seek) {
            TakeSeek(next);
            return;
        }
        Retire(std::exchange(playing_, next));
        fadeLeft_ = 0;
        return;
    }
    // A song stopped by its id may have ended on its own meanwhile: then nothing is silenced.
    if (request == StopAllRequest || (playing_ && StopIfRequest(playing_->id) == request)) {
        Retire(std::exchange(playing_, nullptr));
        silenceRequested_ = true;
        fadeLeft_ = 0;
    }
}

// A seek of a song that has ended or was replaced meanwhile comes to nothing.
void Sequencer::TakeSeek(Playing* seek) {
    if (!playing_ || playing_->id != seek->id) {
        Retire(seek);
        return;
    }
    seek->repeatsLeft = playing_->repeatsLeft;
    seek->jumpsBefore = playing_->jumpsBefore + playing_->jumps;
    Retire(std::exchange(playing_, seek));
    // A fade already under way goes on from where it stands.
    if (fadeLeft_ == 0) {
        port_.ReleaseAll();
        sounding_.reset();
        fadeLeft_ = FadeBlocks;
    }
}

void Sequencer::Retire(Playing* playing) {
    if (!playing)
        return;
    const std::size_t written = retiredWritten_.load(std::memory_order_relaxed);
    const std::size_t read = retiredRead_.load(std::memory_order_acquire);
    if (written - read == RetiredSlots) {
        // Cannot happen: the event thread empties the ring before each request,
        // and each request retires at most two songs. Freeing here is the lesser harm.
        std::unique_ptr<Playing> freed(playing);
        return;
    }
    retired_[written % RetiredSlots].store(playing, std::memory_order_relaxed);
    retiredWritten_.store(written + 1, std::memory_order_release);
}

void Sequencer::Render(float* left, float* right, int frames) noexcept {
    while (frames > 0) {
        if (blockUsed_ == BlockFrames)
            RenderBlock();
        int count = std::min(frames, BlockFrames - blockUsed_);
        std::copy_n(blockLeft_ + blockUsed_, count, left);
        std::copy_n(blockRight_ + blockUsed_, count, right);
        blockUsed_ += count;
        left += count;
        right += count;
        frames -= count;
    }
}

void Sequencer::RenderBlock() {
    TakeRequest();
    if (silenceRequested_) {
        Silence();
        silenceRequested_ = false;
    }
    const std::int64_t songFrames = SongFramesOfBlock();
    if (fadeLeft_ == 0) {
        if (playing_ && !playing_->started)
            Begin(*playing_);
        if (playing_ && playing_->started)
            Dispatch(songClock_.load(std::memory_order_relaxed) + songFrames);
    }
    port_.RenderBlock(blockLeft_, blockRight_);
    if (fadeLeft_ > 0)
        Fade();
    clock_.store(clock_.load(std::memory_order_relaxed) + BlockFrames, std::memory_order_release);
    songClock_.store(songClock_.load(std::memory_order_relaxed) + songFrames,
                     std::memory_order_release);
    blockUsed_ = 0;
}

// At rate 1 exactly a block, so that a song plays as it always has.
std::int64_t Sequencer::SongFramesOfBlock() {
    const double exact = BlockFrames * rate_.load(std::memory_order_relaxed) + rateCarry_;
    const auto whole = static_cast<std::int64_t>(exact);
    rateCarry_ = exact - static_cast<double>(whole);
    return whole;
}

// A straight ramp to silence over the fade's blocks, under the released
// notes' own release: no cut a listener hears as a click.
void Sequencer::Fade() {
    constexpr float Frames = FadeBlocks * BlockFrames;
    const float done = static_cast<float>((FadeBlocks - fadeLeft_) * BlockFrames);
    for (int i = 0; i < BlockFrames; ++i) {
        const float gain = 1.0f - (done + static_cast<float>(i + 1)) / Frames;
        blockLeft_[i] *= gain;
        blockRight_[i] *= gain;
    }
    --fadeLeft_;
}

// A song starts from a clean synthesizer; when it starts past its beginning,
// the settings its earlier events made (programs, controllers, bends, system
// exclusive set-up) are made first, without their notes. After a seek the
// chase makes them, notes and all, over as many blocks as its notes take.
void Sequencer::Begin(Playing& playing) {
    if (playing.chaseSent == 0) {
        Silence();
        playing.chaseDropped = NoteOnsBeyondLimit(playing.chase);
    }
    if (playing.chased && !SendChase(playing))
        return;
    const auto& song = *playing.song;
    playing.started = true;
    playing.passOrigin = songClock_.load(std::memory_order_relaxed) - playing.startFrame;
    auto first =
        std::lower_bound(song.events.begin(), song.events.end(), playing.startFrame,
                         [](const Event& e, std::int64_t frame) { return e.frame < frame; });
    if (!playing.chased) {
        for (auto it = song.events.begin(); it != first; ++it) {
            if (!IsNote(*it))
                port_.Send(*it, SysexOf(song, *it));
        }
    }
    playing.next = static_cast<std::size_t>(first - song.events.begin());
    // A start past the loop plays to the song's end before it first jumps back.
    playing.firstJump =
        playing.passOrigin + (playing.startedPastLoop
                                  ? std::max<std::int64_t>(song.lengthFrames, playing.startFrame)
                                  : JumpFrame(song, 0));
    Show(playing);
}

void Sequencer::Dispatch(std::int64_t blockEnd) {
    if (playing_->song->loop.marked) {
        DispatchLoop(blockEnd);
        return;
    }
    while (playing_) {
        Playing& playing = *playing_;
        const auto& song = *playing.song;
        const auto& events = song.events;
        std::size_t end = playing.next;
        while (end < events.size() && playing.passOrigin + events[end].frame < blockEnd)
            ++end;
        Send(song, std::exchange(playing.next, end), end);
        if (playing.next < events.size())
            return;
        // A pass shorter than a block would make a repeating song spin here.
        std::int64_t passEnd =
            playing.passOrigin + std::max<std::int64_t>(song.lengthFrames, BlockFrames);
        if (passEnd >= blockEnd)
            return;
        if (playing.repeatsLeft == 0) {
            End(playing);
            return;
        }
        if (playing.repeatsLeft > 0)
            --playing.repeatsLeft;
        playing.passOrigin = passEnd;
        playing.next = 0;
        ++playing.jumps;
        Show(playing);
    }
}

// A marked loop plays its last pass on through the song's end, outro and all:
// what a song that stops looping is written to sound like. Until then, what
// follows the loop's end is never played.
void Sequencer::DispatchLoop(std::int64_t blockEnd) {
    while (playing_) {
        Playing& playing = *playing_;
        const auto& song = *playing.song;
        const auto& loop = song.loop;
        const auto& events = song.events;
        const bool last = playing.repeatsLeft == 0;
        const bool fromSongEnd = playing.jumps == 0 && playing.startedPastLoop;
        const std::size_t passEnd = last || fromSongEnd ? events.size() : loop.endEvent;
        std::size_t end = playing.next;
        while (end < passEnd && playing.passOrigin + events[end].frame < blockEnd)
            ++end;
        Send(song, std::exchange(playing.next, end), end);
        if (last) {
            if (playing.next < events.size() ||
                playing.passOrigin + std::max<std::int64_t>(song.lengthFrames, BlockFrames) >=
                    blockEnd)
                return;
            End(playing);
            return;
        }
        const std::int64_t jumpAt =
            playing.firstJump + JumpFrame(song, playing.jumps) - JumpFrame(song, 0);
        // Each jump lands at least a block later than the one before, so one
        // block holds at most a few: a jump that would land before the pass it
        // ends began would loop here for ever, and ends the song instead.
        if (jumpAt - loop.startFrame < playing.passOrigin) {
            End(playing);
            return;
        }
        if (jumpAt >= blockEnd)
            return;
        // Each pass is placed from the exact loop length, each event within it
        // from its own rounded frame: the pass's last events may fall a frame
        // past the jump, and still come before it.
        Send(song, std::exchange(playing.next, passEnd), passEnd);
        // Released with the pedals up before the state comes back, so that a
        // pedal held at the loop's start cannot keep the last pass's notes ringing.
        port_.ReleaseAll();
        sounding_.reset();
        SendMade(fromSongEnd ? loop.restoreFromSongEnd : loop.restoreFromLoopEnd);
        ++playing.jumps;
        if (playing.repeatsLeft > 0)
            --playing.repeatsLeft;
        playing.passOrigin = jumpAt - loop.startFrame;
        playing.next = loop.startEvent;
        Show(playing);
    }
}

void Sequencer::End(Playing& playing) {
    port_.ReleaseAll();
    sounding_.reset();
    // Freed on the event thread's next call, not here: freeing a song
    // has no place in the audio thread.
    endedId_.store(playing.id, std::memory_order_release);
    Retire(std::exchange(playing_, nullptr));
}

void Sequencer::Silence() {
    port_.Silence();
    sounding_.reset();
}

// The chase's notes all start at one instant: beyond the limit, as in a
// burst, the first ones are left out.
std::size_t Sequencer::NoteOnsBeyondLimit(const EventList& list) const {
    if (noteOnLimit_ <= 0)
        return 0;
    const auto noteOns =
        static_cast<std::size_t>(std::count_if(list.events.begin(), list.events.end(), IsNoteOn));
    const auto limit = static_cast<std::size_t>(noteOnLimit_);
    return noteOns > limit ? noteOns - limit : 0;
}

// A note a chase strikes is ended by the song's own note-off, which the
// thinning hands over only for a key it saw start.
void Sequencer::SendMadeEvent(const EventList& list, const Event& event, std::size_t& dropped) {
    if (IsNoteOn(event)) {
        if (dropped > 0) {
            --dropped;
            return;
        }
        sounding_.set(KeyOf(event));
    } else if (IsNoteOff(event)) {
        if (noteOnLimit_ > 0 && !sounding_.test(KeyOf(event)))
            return;
        sounding_.reset(KeyOf(event));
    }
    port_.Send(event, list.SysexOf(event));
}

void Sequencer::SendMade(const EventList& list) {
    std::size_t dropped = NoteOnsBeyondLimit(list);
    for (const Event& event : list.events)
        SendMadeEvent(list, event, dropped);
}

// Sends the chase on from where the last block left it, up to a block's share
// of notes and of events. Returns true once all of it is sent.
bool Sequencer::SendChase(Playing& playing) {
    const auto& events = playing.chase.events;
    int struck = 0;
    for (int sent = 0; playing.chaseSent < events.size(); ++playing.chaseSent, ++sent) {
        const Event& event = events[playing.chaseSent];
        if (sent == ChaseEventsPerBlock ||
            (IsNoteOn(event) && playing.chaseDropped == 0 && struck++ == ChaseNoteOnsPerBlock))
            return false;
        SendMadeEvent(playing.chase, event, playing.chaseDropped);
    }
    return true;
}

// The events from `from` to `to` fall in one block.
void Sequencer::Send(const Song& song, std::size_t from, std::size_t to) {
    if (noteOnLimit_ > 0) {
        SendThinned(song, from, to);
        return;
    }
    for (std::size_t i = from; i < to; ++i)
        port_.Send(song.events[i], SysexOf(song, song.events[i]));
}

void Sequencer::SendThinned(const Song& song, std::size_t from, std::size_t to) {
    const auto& events = song.events;
    std::size_t noteOns = 0;
    for (std::size_t i = from; i < to; ++i)
        noteOns += IsNoteOn(events[i]) ? 1 : 0;
    const auto limit = static_cast<std::size_t>(noteOnLimit_);
    std::size_t dropped = noteOns > limit ? noteOns - limit : 0;
    for (std::size_t i = from; i < to; ++i) {
        const Event& event = events[i];
        if (IsNoteOn(event)) {
            if (dropped > 0) {
                --dropped;
                continue;
            }
            sounding_.set(KeyOf(event));
        } else if (IsNoteOff(event)) {
            // A key never started, or ended already, has nothing to end: the
            // thousands of note-offs that close a burst cost nothing.
            if (!sounding_.test(KeyOf(event)))
                continue;
            sounding_.reset(KeyOf(event));
        }
        port_.Send(event, SysexOf(song, event));
    }
}

} // namespace Smf
