#pragma once

#include "fluid_performance.h"
#include "sound/music_service.h"
#include "sound/smf/sequencer.h"
#include "sound/smf/smf_song.h"

#include <memory>
#include <vector>

namespace FluidSynthService {

// One song read from a file; immutable, shared with the sequencer while it plays.
class FluidSegment : public MusicService::Segment {
public:
    explicit FluidSegment(std::shared_ptr<const Smf::Song> song) : song_(std::move(song)) {}
    ~FluidSegment() override;

    void SetStandardMidiFile() override {}
    void Download(const std::shared_ptr<MusicService::Performance>& performance) override;
    void SetRepeats(std::int32_t repeats) override { repeats_ = repeats; }
    void SetStartPoint(std::int32_t startTick) override;
    void Unload(const std::shared_ptr<MusicService::Performance>& performance) override;
    std::chrono::microseconds Length() const override;

    const std::shared_ptr<const Smf::Song>& Song() const { return song_; }
    // The synthesizer of `performance` that holds this segment's instruments, or -1.
    int EngineIn(const FluidPerformance& performance) const;
    std::int32_t Repeats() const { return repeats_; }
    std::int32_t StartPoint() const { return startTick_; }

    // The instruments the song chooses, as the synthesizer will look them up.
    static std::vector<FluidPerformance::Preset> PresetsOf(const Smf::Song& song);

private:
    std::shared_ptr<const Smf::Song> song_;
    std::int32_t repeats_ = 0;
    std::int32_t startTick_ = 0;
    std::weak_ptr<FluidPerformance> downloadedTo_;
    int engine_ = -1;
    std::vector<FluidPerformance::Preset> pinned_;
};

// One playing of a segment, on one of the performance's synthesizers.
class FluidSegmentState : public MusicService::SegmentState {
public:
    FluidSegmentState(int engine, Smf::Sequencer::PlayId id) : engine_(engine), id_(id) {}
    int Engine() const { return engine_; }
    Smf::Sequencer::PlayId Id() const { return id_; }

private:
    int engine_;
    Smf::Sequencer::PlayId id_;
};

} // namespace FluidSynthService
