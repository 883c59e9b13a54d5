#include "sequencer.h"

#include <algorithm>
#include <utility>

namespace Smf {

namespace {

bool IsNote(const Event& event) {
    auto kind = event.status & 0xF0;
    return kind == 0x80 || kind == 0x90 || kind == 0xA0;
}

} // namespace

Sequencer::PlayId Sequencer::Play(std::shared_ptr<const Song> song, std::int64_t startTick,
                                  std::int32_t repeats) {
    auto playing = std::make_unique<Playing>();
    playing->song = std::move(song);
    playing->startFrame = playing->song->FrameAtTick(std::max<std::int64_t>(startTick, 0));
    playing->repeatsLeft = repeats;
    std::unique_ptr<Playing> previous;
    std::unique_ptr<Playing> finished;
    std::lock_guard lock(mutex_);
    finished = std::move(finished_);
    playing->id = ++lastId_;
    previous = std::exchange(playing_, std::move(playing));
    return lastId_;
}

void Sequencer::Stop(PlayId id) {
    std::unique_ptr<Playing> previous;
    std::unique_ptr<Playing> finished;
    std::lock_guard lock(mutex_);
    finished = std::move(finished_);
    if (playing_ && playing_->id == id) {
        previous = std::move(playing_);
        silenceRequested_ = true;
    }
}

void Sequencer::StopAll() {
    std::unique_ptr<Playing> previous;
    std::unique_ptr<Playing> finished;
    std::lock_guard lock(mutex_);
    finished = std::move(finished_);
    previous = std::move(playing_);
    silenceRequested_ = true;
}

bool Sequencer::IsPlaying(PlayId id) const {
    std::lock_guard lock(mutex_);
    return playing_ && playing_->id == id;
}

std::int64_t Sequencer::Clock() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

void Sequencer::Render(float* left, float* right, int frames) {
    std::lock_guard lock(mutex_);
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
    if (silenceRequested_) {
        port_.Silence();
        silenceRequested_ = false;
    }
    if (playing_ && !playing_->started)
        Begin(*playing_);
    if (playing_)
        Dispatch(clock_ + BlockFrames);
    port_.RenderBlock(blockLeft_, blockRight_);
    clock_ += BlockFrames;
    blockUsed_ = 0;
}

// A song starts from a clean synthesizer; when it starts past its beginning,
// the settings its earlier events made (programs, controllers, bends, system
// exclusive set-up) are made first, without their notes.
void Sequencer::Begin(Playing& playing) {
    port_.Silence();
    const auto& song = *playing.song;
    playing.started = true;
    playing.passOrigin = clock_ - playing.startFrame;
    auto first =
        std::lower_bound(song.events.begin(), song.events.end(), playing.startFrame,
                         [](const Event& e, std::int64_t frame) { return e.frame < frame; });
    for (auto it = song.events.begin(); it != first; ++it) {
        if (!IsNote(*it))
            port_.Send(*it,
                       it->status == 0xF0 ? song.SysexOf(*it) : std::span<const std::uint8_t>{});
    }
    playing.next = static_cast<std::size_t>(first - song.events.begin());
}

void Sequencer::Dispatch(std::int64_t blockEnd) {
    while (playing_) {
        Playing& playing = *playing_;
        const auto& song = *playing.song;
        const auto& events = song.events;
        while (playing.next < events.size() &&
               playing.passOrigin + events[playing.next].frame < blockEnd) {
            const Event& event = events[playing.next++];
            port_.Send(event, event.status == 0xF0 ? song.SysexOf(event)
                                                   : std::span<const std::uint8_t>{});
        }
        if (playing.next < events.size())
            return;
        // A pass shorter than a block would make a repeating song spin here.
        std::int64_t passEnd =
            playing.passOrigin + std::max<std::int64_t>(song.lengthFrames, BlockFrames);
        if (passEnd >= blockEnd)
            return;
        if (playing.repeatsLeft == 0) {
            port_.ReleaseAll();
            // Dropped on the event thread's next call, not here: freeing a song
            // has no place in the audio thread.
            finished_ = std::move(playing_);
            return;
        }
        if (playing.repeatsLeft > 0)
            --playing.repeatsLeft;
        playing.passOrigin = passEnd;
        playing.next = 0;
    }
}

} // namespace Smf
