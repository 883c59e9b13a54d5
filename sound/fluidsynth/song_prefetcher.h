#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace FluidSynthService {

class FluidPerformance;
class FluidSegment;

// Reads the song chosen last and its instruments ahead of PLAY, so that PLAY
// finds them in memory. It holds that one song at most: choosing another lets
// the one before go.
//
// Each choice is read on a thread of its own. A file on a network mount that
// stopped answering holds up only its own thread: the next choice is read
// beside it, PLAY of another file never waits for it, and the program ends
// without it, leaving the thread to end with the process.
class SongPrefetcher {
public:
    using Read = std::function<std::shared_ptr<FluidSegment>(const std::string& path)>;
    // Runs `work` on a new thread that nobody joins; throws std::system_error
    // when no thread can be started.
    using StartThread = std::function<void(std::function<void()> work)>;

    // How long Take waits for the read of its file: far more than any song and
    // its instruments take to read from a disk that answers.
    static constexpr std::chrono::seconds ReadPatience{5};

    explicit SongPrefetcher(Read read, StartThread startThread = StartDetachedThread,
                            std::chrono::milliseconds readPatience = ReadPatience);
    ~SongPrefetcher(); // never waits for a read under way
    SongPrefetcher(const SongPrefetcher&) = delete;
    SongPrefetcher& operator=(const SongPrefetcher&) = delete;

    // Reads `path` and downloads it to `performance`. When no thread can be
    // started, nothing is read ahead, as if never asked.
    void Prefetch(const std::string& path, const std::shared_ptr<FluidPerformance>& performance);
    // The song read ahead from `path`, downloaded, if the file is still the one
    // that was read; else nullptr. Waits for a read of `path` still under way,
    // but throws MusicService::Error when it has not ended within the patience.
    std::shared_ptr<FluidSegment> Take(const std::string& path);

    static void StartDetachedThread(std::function<void()> work);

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
    struct Ready;

    Read read_;
    StartThread startThread_;
    std::chrono::milliseconds readPatience_;
    std::shared_ptr<Shared> shared_;
};

} // namespace FluidSynthService
