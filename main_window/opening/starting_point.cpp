#include "starting_point.h"

#include "path_kind.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// Absolute, without "." and ".." steps or doubled separators, as the lists name folders.
// Links are kept as they are named.
std::filesystem::path Absolute(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    if (!absolute.has_filename() && absolute.has_relative_path()) {
        absolute = absolute.parent_path();
    }
    return absolute;
}

} // namespace

std::string AbsolutePathOf(const std::string& path) {
    return path.empty() ? std::string() : Absolute(path).string();
}

StartingPoint StartingPointOf(const std::string& path, std::chrono::milliseconds patience) {
    if (path.empty()) {
        return {};
    }
    const std::filesystem::path absolute = Absolute(path);
    switch (KindOfPath(absolute, patience)) {
    case PathKind::Folder:
        return {absolute.string(), {}, {}};
    case PathKind::File:
        return {absolute.parent_path().string(), absolute.string(), {}};
    case PathKind::NoAnswer:
        // Its folder would not answer either: the lists start where the program was started.
        return {{}, absolute.string(), "kestrova: " + path + ": its file system does not answer"};
    case PathKind::Missing:
        break;
    }
    const std::string why = std::strerror(errno);
    const std::filesystem::path folder = absolute.parent_path();
    return {KindOfPath(folder, patience) == PathKind::Folder ? folder.string() : std::string(),
            absolute.string(), "kestrova: " + path + ": " + why};
}

bool EnterStartingFolder(const StartingPoint& start) {
    return start.folder.empty() || ::chdir(start.folder.c_str()) == 0;
}
