#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace FluidSynthService {

class FluidPerformance;
class FluidSegment;

// Reads the song chosen last and its instruments ahead of PLAY, on a thread of
// its own, so that PLAY finds them in memory. It holds that one song at most:
// choosing another lets the one before go.
class SongPrefetcher {
public:
    using Read = std::function<std::shared_ptr<FluidSegment>(const std::string& path)>;

    explicit SongPrefetcher(Read read) : read_(std::move(read)) {}
    ~SongPrefetcher(); // after the song being read, if any
    SongPrefetcher(const SongPrefetcher&) = delete;
    SongPrefetcher& operator=(const SongPrefetcher&) = delete;

    // Reads `path` and downloads it to `performance`, after the read under way.
    void Prefetch(const std::string& path, const std::shared_ptr<FluidPerformance>& performance);
    // The song read ahead from `path`, downloaded, if the file is still the one
    // that was read; else nullptr. Waits for a read of `path` still under way.
    std::shared_ptr<FluidSegment> Take(const std::string& path);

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
    struct Job {
        std::string path;
        std::weak_ptr<FluidPerformance> performance;
    };
    struct Ready {
        std::string path;
        std::optional<FileStamp> stamp;
        std::shared_ptr<FluidSegment> segment;
    };

    void Run();
    bool Busy(const std::string& path) const;

    Read read_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> next_;
    std::string reading_; // the path being read now, or ""
    std::optional<Ready> ready_;
    bool stopping_ = false;
    std::thread thread_; // started by the first Prefetch
};

} // namespace FluidSynthService
