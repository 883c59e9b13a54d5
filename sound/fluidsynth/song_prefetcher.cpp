#include "song_prefetcher.h"

#include "fluid_performance.h"
#include "fluid_segment.h"
#include "patience/waiting.h"

#include <mutex>
#include <sys/stat.h>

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

// The song read last, and its segment while it is downloaded and not yet taken.
struct SongPrefetcher::Kept {
    std::string path;
    std::optional<FileStamp> stamp; // taken before the file was read
    std::shared_ptr<const Smf::Song> song;
    std::shared_ptr<FluidSegment> downloaded;
};

// What the reading threads and the prefetcher share; each thread holds a
// reference, so that a read that hangs outlives the prefetcher harmlessly.
struct SongPrefetcher::Shared {
    std::mutex lock;
    std::uint64_t latest = 0;                    // under lock: the number of the newest choice
    std::optional<Kept> kept;                    // under lock
    std::weak_ptr<FluidPerformance> performance; // under lock
    bool closed = false;                         // under lock: the prefetcher is gone

    // One download at a time, since they all read instruments into the same
    // spare synthesizer; a song no longer wanted lets go of its instruments
    // before the next one reads. Taken by reading threads only.
    std::mutex downloading;

    // The kept song when it is the unchanged file at `path`; else the file
    // read afresh, which is kept from then on.
    std::shared_ptr<FluidSegment> SongAt(const std::string& path, const Read& read);
    bool IsLatest(std::uint64_t number) {
        const std::lock_guard guard(lock);
        return number == latest && !closed;
    }
};

struct SongPrefetcher::Answer {
    Patience::Flag done;
    std::shared_ptr<FluidSegment> segment; // set before done is raised
    std::string failure;                   // set before done is raised
};

std::shared_ptr<FluidSegment> SongPrefetcher::Shared::SongAt(const std::string& path,
                                                             const Read& read) {
    const auto stamp = StampOf(path);
    {
        const std::lock_guard guard(lock);
        if (kept && kept->path == path && stamp && kept->stamp == stamp) {
            if (kept->downloaded)
                return std::exchange(kept->downloaded, nullptr);
            return std::make_shared<FluidSegment>(kept->song);
        }
    }
    auto segment = read(path);
    std::optional<Kept> previous;
    {
        const std::lock_guard guard(lock);
        if (closed)
            return segment;
        previous = std::exchange(kept, Kept{path, stamp, segment->Song(), nullptr});
    }
    // The song kept before lets go of its instruments here, off the event thread.
    return segment;
}

SongPrefetcher::SongPrefetcher(Read read, std::chrono::milliseconds readPatience)
    : read_(std::move(read)), readPatience_(readPatience), shared_(std::make_shared<Shared>()) {}

SongPrefetcher::~SongPrefetcher() {
    std::optional<Kept> kept;
    const std::lock_guard lock(shared_->lock);
    shared_->closed = true;
    kept = std::exchange(shared_->kept, std::nullopt);
}

void SongPrefetcher::Prefetch(const std::string& path,
                              const std::shared_ptr<FluidPerformance>& performance) {
    std::uint64_t number = 0;
    std::optional<Kept> other;
    {
        const std::lock_guard lock(shared_->lock);
        number = ++shared_->latest;
        shared_->performance = performance;
        if (shared_->kept && shared_->kept->path != path)
            other = std::exchange(shared_->kept, std::nullopt);
    }
    // The song chosen before lets go of its instruments now, whatever becomes of
    // this read, and off the event thread: freeing takes the synthesizer's locks.
    if (other && other->downloaded)
        workers_.Start({}, [segment = std::move(other->downloaded)] {});
    workers_.Start(path, [shared = shared_, read = read_, number, path] {
        if (!shared->IsLatest(number))
            return;
        std::shared_ptr<FluidSegment> segment;
        try {
            segment = shared->SongAt(path, read);
        } catch (const std::exception&) {
            return; // read again, and refused, by PLAY
        }
        const std::lock_guard downloading(shared->downloading);
        std::shared_ptr<FluidPerformance> performance;
        {
            const std::lock_guard lock(shared->lock);
            performance = shared->performance.lock();
        }
        if (!performance || !shared->IsLatest(number))
            return;
        try {
            segment->Download(performance);
        } catch (const std::exception&) {
            return;
        }
        const std::lock_guard lock(shared->lock);
        if (shared->kept && shared->kept->path == path && shared->kept->song == segment->Song() &&
            !shared->closed)
            shared->kept->downloaded = std::move(segment);
    });
}

std::shared_ptr<FluidSegment> SongPrefetcher::Take(const std::string& path) {
    auto answer = std::make_shared<Answer>();
    const bool started = workers_.Start(path, [shared = shared_, read = read_, path, answer] {
        try {
            auto segment = shared->SongAt(path, read);
            std::shared_ptr<FluidPerformance> performance;
            {
                const std::lock_guard lock(shared->lock);
                performance = shared->performance.lock();
            }
            if (performance) {
                const std::lock_guard downloading(shared->downloading);
                segment->Download(performance);
            }
            answer->segment = std::move(segment);
        } catch (const std::exception& error) {
            answer->failure = error.what();
        }
        answer->done.Raise();
    });
    if (!started)
        throw MusicService::Error("reading " + path + ": no thread is free to read it");
    if (!Patience::Await(answer->done, readPatience_))
        throw MusicService::Error("reading " + path + " did not end within " +
                                  std::to_string(readPatience_.count()) + " ms");
    if (!answer->segment)
        throw MusicService::Error(answer->failure);
    return std::move(answer->segment);
}

} // namespace FluidSynthService
