#include "path_kind.h"

#include "patience/waiting.h"

#include <cerrno>
#include <memory>
#include <sys/stat.h>

PathKind StatPathKind(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return PathKind::Missing;
    }
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::File;
}

PathKind PathKinds::Of(const std::string& path, std::chrono::milliseconds patience) {
    // Held by the asking thread too, which may outlive this call.
    struct Answer {
        Patience::Flag told;
        PathKind kind = PathKind::NoAnswer;
        int error = 0;
    };
    auto answer = std::make_shared<Answer>();
    const bool asked = workers_.Start(path, [answer, path, ask = ask_] {
        answer->kind = ask(path);
        answer->error = errno;
        answer->told.Raise();
    });
    // No thread to spare, or the path's own still stuck: better unanswered than a window that
    // hangs.
    if (!asked || !Patience::Await(answer->told, patience)) {
        return PathKind::NoAnswer;
    }
    errno = answer->error;
    return answer->kind;
}

PathKind KindOfPath(const std::string& path, std::chrono::milliseconds patience,
                    PathKinds::Ask ask) {
    PathKinds kinds(std::move(ask));
    return kinds.Of(path, patience);
}
