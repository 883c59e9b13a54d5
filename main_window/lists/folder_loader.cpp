#include "folder_loader.h"

#include "patience/waiting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <mutex>

// What the reading thread and the event thread share; the thread owns a reference, so a
// read that hangs on a dead network mount outlives its list harmlessly. The answer goes from
// one thread to the other only under Lock: Qt's event queue, whose own locking is out of
// ThreadSanitizer's sight, carries nothing but the wake-up.
struct FolderLoader::Job {
    std::mutex Lock;
    Patience::Flag Done;
    bool Finished = false;   // under Lock
    FolderListing Result;    // under Lock
    QObject* Wake = nullptr; // under Lock; set while a late answer is still wanted
};

namespace {

constexpr auto AnswerArrived = QEvent::User;

FolderListing RunRead(const FolderLoader::Read& read) {
    try {
        return read();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// Lives on the event thread; a reading thread's event tells it to collect the answer. Only
// the loader's threads post to it, and the event is not even looked at: it was made on the
// reading thread, and only Qt's queue, out of ThreadSanitizer's sight, orders that before now.
class FolderLoader::Waker : public QObject {
public:
    explicit Waker(FolderLoader& loader) : loader_(loader) {}

protected:
    void customEvent(QEvent*) override { loader_.Collect(); }

private:
    FolderLoader& loader_;
};

FolderLoader::FolderLoader(QWidget* owner)
    : owner_(owner), waker_(std::make_unique<Waker>(*this)) {}

FolderLoader::~FolderLoader() {
    // The owner is being taken apart: its pointer is left alone.
    Forget();
}

FolderLoader::Outcome FolderLoader::Load(const std::string& folder, Read read, Show show) {
    Cancel();
    auto job = std::make_shared<Job>();
    const bool started = workers_.Start(folder, [job, read]() mutable {
        FolderListing result = RunRead(read);
        // Let go of what the read holds (a path it shares with the event thread) before
        // the answer is handed over, so that its last release here is ordered by Lock
        // before any on the event thread, not only by Qt's reference count.
        read = nullptr;
        const std::lock_guard lock(job->Lock);
        job->Result = std::move(result);
        job->Finished = true;
        job->Done.Raise();
        // Under the lock, so that the loader cannot go between the look and the post; once
        // posted, Qt owns the event and drops it if the waker goes before it arrives.
        if (job->Wake) {
            QCoreApplication::postEvent(job->Wake, new QEvent(AnswerArrived));
        }
    });
    if (!started) {
        // No thread to spare, or reads of this folder pile up behind one that hangs.
        return Outcome::Failed;
    }
    Patience::Await(job->Done, patience_);

    FolderListing result;
    {
        const std::lock_guard lock(job->Lock);
        if (!job->Finished) {
            job->Wake = waker_.get();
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
        job_->Wake = nullptr;
    }
    job_.reset();
    show_ = nullptr;
}

void FolderLoader::Collect() {
    if (!job_) {
        return; // a Cancel has come since
    }
    FolderListing result;
    {
        const std::lock_guard lock(job_->Lock);
        if (!job_->Finished) {
            return; // the wake of a read dropped since; the pending one sends its own
        }
        result = std::move(job_->Result);
    }
    Show show = std::move(show_);
    Cancel();
    if (result) {
        show(std::move(*result));
    }
}
