#pragma once

#include "music_service.h"

#include <memory>

// One loaded song. Copies name the same segment and state.
struct SongHandle {
    std::shared_ptr<MusicService::Segment> Segment;
    std::shared_ptr<MusicService::SegmentState> SegmentState;

    bool IsEmpty() const { return Segment == nullptr; }
};
