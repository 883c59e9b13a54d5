#include "opening_lock.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

OpeningLock::OpeningLock(const std::string& folder, std::chrono::milliseconds patience) {
    if (folder.empty()) {
        return;
    }
    // The runtime folder is the user's own, on a local file system: opening and
    // locking a file there never waits on a disk or a network.
    const std::string path = folder + "/kestrova-opening.lock";
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0) {
        return;
    }
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        waited_ = true;
        if (std::chrono::steady_clock::now() >= giveUp) {
            // A start that holds it this long is stuck behind a box or worse:
            // this one goes on as if alone.
            Release();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

OpeningLock::~OpeningLock() {
    Release();
}

void OpeningLock::Release() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

std::string RuntimeFolder() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    return folder != nullptr && folder[0] == '/' ? folder : std::string();
}
