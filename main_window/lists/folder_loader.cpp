#include "folder_loader.h"

#include "main_window/lists/file_names.h"
#include "main_window/lists/natural_order.h"

#include <QWidget>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

// What the reading thread and the event thread share; the thread owns a reference, so a
// read that hangs on a dead network mount outlives its list harmlessly.
struct FolderLoader::Job {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false; // under Lock
    FolderListing Result;  // under Lock
};

namespace {

constexpr std::chrono::milliseconds PollInterval{20};

FolderListing RunRead(const FolderLoader::Read& read) {
    try {
        return read();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

FolderListing SortedListing(const std::optional<std::vector<std::string>>& names) {
    if (!names) {
        return std::nullopt;
    }
    QStringList decoded;
    decoded.reserve(static_cast<qsizetype>(names->size()));
    for (const auto& name : *names) {
        decoded.append(DecodeFileName(name));
    }
    SortNaturally(decoded);
    return decoded;
}

FolderLoader::FolderLoader(QWidget* owner) : owner_(owner) {
    poll_.setInterval(PollInterval);
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
}

FolderLoader::~FolderLoader() = default;

FolderLoader::Outcome FolderLoader::Load(Read read, Show show) {
    Cancel();
    auto job = std::make_shared<Job>();
    try {
        std::thread([job, read] {
            FolderListing result = RunRead(read);
            {
                const std::lock_guard lock(job->Lock);
                job->Result = std::move(result);
                job->Finished = true;
            }
            job->Done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: read here rather than not at all.
        job->Result = RunRead(read);
        job->Finished = true;
    }

    FolderListing result;
    {
        std::unique_lock lock(job->Lock);
        if (!job->Done.wait_for(lock, patience_, [&] { return job->Finished; })) {
            job_ = std::move(job);
            show_ = std::move(show);
            owner_->setCursor(Qt::BusyCursor);
            poll_.start();
            return Outcome::Pending;
        }
        result = std::move(job->Result);
    }
    if (!result) {
        return Outcome::Failed;
    }
    show(std::move(*result));
    return Outcome::Shown;
}

void FolderLoader::Cancel() {
    if (job_) {
        job_.reset();
        show_ = nullptr;
        poll_.stop();
        owner_->unsetCursor();
    }
}

void FolderLoader::Poll() {
    if (!job_) {
        return;
    }
    FolderListing result;
    {
        const std::lock_guard lock(job_->Lock);
        if (!job_->Finished) {
            return;
        }
        result = std::move(job_->Result);
    }
    Show show = std::move(show_);
    Cancel();
    if (result) {
        show(std::move(*result));
    }
}
