#include "song_prefetcher.h"

#include "fluid_performance.h"
#include "fluid_segment.h"

#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace FluidSynthService {

bool SongPrefetcher::FileStamp::operator==(const FileStamp& other) const {
    auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
}

std::optional<SongPrefetcher::FileStamp> SongPrefetcher::StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

struct SongPrefetcher::Ready {
    std::string path;
    std::optional<FileStamp> stamp;
    std::shared_ptr<FluidSegment> segment;
};

// What the reading threads and the prefetcher share; each thread holds a
// reference, so that a read that hangs outlives the prefetcher harmlessly.
struct SongPrefetcher::Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::uint64_t latest = 0;   // under lock: the number of the newest choice
    std::string latestPath;     // under lock: its file, "" once nothing is read ahead
    bool latestDone = true;     // under lock: its read has ended
    std::optional<Ready> ready; // under lock: what the newest finished read gave
    bool closed = false;        // under lock: the prefetcher is gone

    // One download at a time, since they all read instruments into the same
    // spare synthesizer; a song no longer wanted lets go of its instruments
    // before the next one reads.
    std::mutex downloading;
};

void SongPrefetcher::StartDetachedThread(std::function<void()> work) {
    std::thread(std::move(work)).detach();
}

SongPrefetcher::SongPrefetcher(Read read, StartThread startThread,
                               std::chrono::milliseconds readPatience)
    : read_(std::move(read)), startThread_(std::move(startThread)), readPatience_(readPatience),
      shared_(std::make_shared<Shared>()) {}

SongPrefetcher::~SongPrefetcher() {
    std::optional<Ready> ready;
    {
        const std::lock_guard lock(shared_->lock);
        shared_->closed = true;
        ready = std::exchange(shared_->ready, std::nullopt);
    }
    shared_->changed.notify_all();
}

void SongPrefetcher::Prefetch(const std::string& path,
                              const std::shared_ptr<FluidPerformance>& performance) {
    std::uint64_t number = 0;
    std::optional<Ready> previous;
    {
        const std::lock_guard lock(shared_->lock);
        number = ++shared_->latest;
        shared_->latestPath = path;
        shared_->latestDone = false;
        previous = std::exchange(shared_->ready, std::nullopt);
    }
    auto run = [shared = shared_, read = read_, number, path,
                weakPerformance = std::weak_ptr(performance),
                previous = std::make_shared<std::optional<Ready>>(std::move(previous))]() mutable {
        auto isLatest = [&] {
            const std::lock_guard lock(shared->lock);
            return number == shared->latest && !shared->closed;
        };
        Ready ready{path, StampOf(path), nullptr};
        std::shared_ptr<FluidSegment> segment;
        try {
            segment = read(path);
        } catch (const std::exception&) {
            // A song that cannot be read now is read again, and refused, by PLAY.
        }
        bool latest = false;
        {
            const std::lock_guard downloading(shared->downloading);
            // The song chosen before lets go of its instruments here, off the event thread.
            previous->reset();
            auto performance = weakPerformance.lock();
            if (segment && performance && isLatest()) {
                try {
                    segment->Download(performance);
                    ready.segment = std::move(segment);
                } catch (const std::exception&) {
                }
            }
            segment.reset();
            // Settled before the next read may download: a song chosen over
            // meanwhile lets go of its instruments first.
            {
                const std::lock_guard lock(shared->lock);
                latest = number == shared->latest && !shared->closed;
                if (latest) {
                    shared->ready = std::move(ready);
                    shared->latestDone = true;
                }
            }
            if (!latest)
                ready.segment.reset();
        }
        if (latest)
            shared->changed.notify_all();
    };
    try {
        startThread_(std::move(run));
    } catch (const std::exception&) {
        // No thread to spare: nothing is read ahead, and PLAY reads the file itself.
        const std::lock_guard lock(shared_->lock);
        if (shared_->latest == number) {
            shared_->latestPath.clear();
            shared_->latestDone = true;
        }
    }
}

std::shared_ptr<FluidSegment> SongPrefetcher::Take(const std::string& path) {
    std::unique_lock lock(shared_->lock);
    const bool ended = shared_->changed.wait_for(
        lock, readPatience_, [&] { return shared_->latestDone || shared_->latestPath != path; });
    if (!ended)
        throw MusicService::Error("reading " + path + " did not end within " +
                                  std::to_string(readPatience_.count()) + " ms");
    if (!shared_->ready || shared_->ready->path != path)
        return nullptr;
    Ready ready = std::move(*shared_->ready);
    shared_->ready.reset();
    lock.unlock();
    // The stamp was taken before the file was read: a file written meanwhile differs.
    if (!ready.segment || !ready.stamp || ready.stamp != StampOf(path))
        return nullptr;
    return std::move(ready.segment);
}

} // namespace FluidSynthService
