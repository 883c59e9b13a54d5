#include "path_kind.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>

PathKind StatPathKind(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return PathKind::Missing;
    }
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::File;
}

PathKind KindOfPath(const std::string& path, std::chrono::milliseconds patience,
                    std::function<PathKind(const std::string&)> ask) {
    // Held by the asking thread too, which may outlive this call.
    struct Answer {
        std::mutex lock;
        std::condition_variable told;
        std::optional<PathKind> kind;
        int error = 0;
    };
    auto answer = std::make_shared<Answer>();
    try {
        std::thread([answer, path, ask = std::move(ask)] {
            const PathKind kind = ask(path);
            const int error = errno;
            const std::lock_guard lock(answer->lock);
            answer->kind = kind;
            answer->error = error;
            answer->told.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: better unanswered than a window that may hang.
        return PathKind::NoAnswer;
    }
    std::unique_lock lock(answer->lock);
    if (!answer->told.wait_for(lock, patience, [&] { return answer->kind.has_value(); })) {
        return PathKind::NoAnswer;
    }
    errno = answer->error;
    return *answer->kind;
}
