#include "folder_loader.h"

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
    bool Finished = false;       // under Lock
    FolderListing Result;        // under Lock
    QObject* Receiver = nullptr; // under Lock; set while a late answer is still wanted
};

namespace {

FolderListing RunRead(const FolderLoader::Read& read) {
    try {
        return read();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

FolderLoader::FolderLoader(QWidget* owner) : owner_(owner) {}

FolderLoader::~FolderLoader() {
    // The owner is being taken apart: its pointer is left alone.
    Forget();
}

FolderLoader::Outcome FolderLoader::Load(Read read, Show show) {
    Cancel();
    auto job = std::make_shared<Job>();
    try {
        std::thread([this, job, read] {
            FolderListing result = RunRead(read);
            const std::lock_guard lock(job->Lock);
            job->Result = std::move(result);
            job->Finished = true;
            job->Done.notify_all();
            // Under the lock, so that the loader cannot go between the look and the post; once
            // posted, the answer goes with the receiver if the loader goes before it arrives.
            if (job->Receiver) {
                QMetaObject::invokeMethod(
                    job->Receiver, [this, weak = std::weak_ptr(job)] { Deliver(weak.lock()); },
                    Qt::QueuedConnection);
            }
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
            job->Receiver = &receiver_;
            job_ = std::move(job);
            show_ = std::move(show);
            owner_->setCursor(Qt::BusyCursor);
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
        Forget();
        owner_->unsetCursor();
    }
}

void FolderLoader::Forget() {
    if (job_) {
        const std::lock_guard lock(job_->Lock);
        job_->Receiver = nullptr;
    }
    job_.reset();
    show_ = nullptr;
}

void FolderLoader::Deliver(const std::shared_ptr<Job>& job) {
    if (!job || job != job_) {
        return; // a newer Load or a Cancel has come since
    }
    FolderListing result;
    {
        const std::lock_guard lock(job->Lock);
        result = std::move(job->Result);
    }
    Show show = std::move(show_);
    Cancel();
    if (result) {
        show(std::move(*result));
    }
}
