#pragma once

#include "patience/workers.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace Smf {
struct Song;
}

namespace FluidSynthService {

class FluidPerformance;
class FluidSegment;

// Reads the song chosen last and its instruments ahead of PLAY, so that PLAY
// finds them in memory, and keeps the song read last for the next PLAY of the
// same unchanged file. It holds that one song at most: choosing another lets
// the one before go.
//
// Every read, every look at a file's stamp and every download of instruments
// runs on a Patience::Workers thread, one at a time per file: a file on a
// network mount that stopped answering holds up only its own thread, PLAY of
// it gives up after ReadPatience, PLAY of another file never waits for it, and
// the program ends without it.
class SongPrefetcher {
public:
    using Read = std::function<std::shared_ptr<FluidSegment>(const std::string& path)>;

    // How long Take waits for its file: far more than any song and its
    // instruments take to read from a disk that answers.
    static constexpr std::chrono::seconds ReadPatience{5};
    // Files read at once, each on a thread of its own.
    static constexpr std::size_t ReadingThreads = 3;

    explicit SongPrefetcher(Read read, std::chrono::milliseconds readPatience = ReadPatience);
    ~SongPrefetcher(); // never waits for a read under way
    SongPrefetcher(const SongPrefetcher&) = delete;
    SongPrefetcher& operator=(const SongPrefetcher&) = delete;

    // Reads `path` and downloads it to `performance`, the performance Take
    // downloads to from then on.
    void Prefetch(const std::string& path, const std::shared_ptr<FluidPerformance>& performance);
    // The song at `path`, downloaded: the one read ahead or kept, when the
    // file is still the one that was read; else read afresh. Waits for it with
    // Patience::Await; throws MusicService::Error when it cannot be read, or
    // has not been within the patience.
    std::shared_ptr<FluidSegment> Take(const std::string& path);

    // Tests stand in for the threads.
    Patience::Workers& Workers() { return workers_; }

    // What tells a file's content from the one read before: a file replaced or
    // written since has another.
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
        timespec changed{};
        bool operator==(const FileStamp& other) const;
    };
    static std::optional<FileStamp> StampOf(const std::string& path);

private:
    struct Shared;
    struct Kept;
    struct Answer;

    Read read_;
    std::chrono::milliseconds readPatience_;
    std::shared_ptr<Shared> shared_;
    Patience::Workers workers_{ReadingThreads};
};

} // namespace FluidSynthService
