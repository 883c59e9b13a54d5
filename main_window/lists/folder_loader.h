#pragma once

#include "main_window/lists/folder_listing.h"
#include "patience/workers.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QWidget;

// Reads folders on threads of their own, at most one per folder (Patience::Workers), so that a
// slow or hung network folder never freezes the window. A read that answers within a short patience
// (any local folder does) is shown before Load returns, so a list's change and the events that
// follow it keep their order; a slower one is shown when it arrives, with the busy pointer over the
// list meanwhile. A new Load drops the answer of the one before. A folder that cannot be read shows
// nothing.
class FolderLoader {
public:
    enum class Outcome { Shown, Failed, Pending };
    using Read = std::function<FolderListing()>;
    using Show = std::function<void(FolderEntries)>;

    static constexpr std::chrono::milliseconds DefaultPatience{200};

    explicit FolderLoader(QWidget* owner);
    ~FolderLoader();
    FolderLoader(const FolderLoader&) = delete;
    FolderLoader& operator=(const FolderLoader&) = delete;

    // Runs read of `folder` off the event thread and hands its names to show on the event
    // thread.
    Outcome Load(const std::string& folder, Read read, Show show);
    // Drops the answer of a read still under way.
    void Cancel();
    bool IsPending() const { return job_ != nullptr; }

    void SetPatience(std::chrono::milliseconds patience) { patience_ = patience; }

private:
    struct Job;
    class Waker;

    void Collect();
    void Forget();

    QWidget* owner_;
    std::chrono::milliseconds patience_ = DefaultPatience;
    std::shared_ptr<Job> job_;
    Show show_;
    // A reading thread that finishes late wakes the event thread through this object; a wake
    // still queued when the loader goes is dropped with it.
    std::unique_ptr<Waker> waker_;
    Patience::Workers workers_{2};
};
