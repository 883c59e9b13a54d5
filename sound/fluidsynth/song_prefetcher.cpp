#include "song_prefetcher.h"

#include "fluid_performance.h"
#include "fluid_segment.h"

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

SongPrefetcher::~SongPrefetcher() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void SongPrefetcher::Prefetch(const std::string& path,
                              const std::shared_ptr<FluidPerformance>& performance) {
    {
        const std::lock_guard lock(mutex_);
        next_ = Job{path, performance};
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
}

bool SongPrefetcher::Busy(const std::string& path) const {
    return reading_ == path || (next_ && next_->path == path);
}

std::shared_ptr<FluidSegment> SongPrefetcher::Take(const std::string& path) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !Busy(path); });
    if (!ready_ || ready_->path != path)
        return nullptr;
    Ready ready = std::move(*ready_);
    ready_.reset();
    lock.unlock();
    // The stamp was taken before the file was read: a file written meanwhile differs.
    if (!ready.segment || !ready.stamp || ready.stamp != StampOf(path))
        return nullptr;
    return std::move(ready.segment);
}

void SongPrefetcher::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || next_; });
        if (stopping_)
            return;
        Job job = std::move(*next_);
        next_.reset();
        std::optional<Ready> previous = std::exchange(ready_, std::nullopt);
        reading_ = job.path;
        lock.unlock();
        // The song chosen before lets go of its instruments here, off the event thread.
        previous.reset();
        Ready ready{job.path, StampOf(job.path), nullptr};
        try {
            auto segment = read_(job.path);
            if (auto performance = job.performance.lock()) {
                segment->Download(performance);
                ready.segment = std::move(segment);
            }
        } catch (const std::exception&) {
            // A song that cannot be read now is read again, and refused, by PLAY.
        }
        lock.lock();
        reading_.clear();
        if (!next_ && !stopping_) {
            ready_ = std::move(ready);
        } else {
            lock.unlock();
            ready.segment.reset();
            lock.lock();
        }
        changed_.notify_all();
    }
}

} // namespace FluidSynthService
