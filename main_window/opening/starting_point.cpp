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

StartingPoint StartingPointOf(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const std::filesystem::path absolute = Absolute(path);
    switch (StatPathKind(absolute)) {
    case PathKind::Folder:
        return {absolute.string(), {}, {}};
    case PathKind::File:
        return {absolute.parent_path().string(), absolute.string(), {}};
    case PathKind::Missing:
    case PathKind::NoAnswer:
        break;
    }
    const std::string why = std::strerror(errno);
    const std::filesystem::path folder = absolute.parent_path();
    return {StatPathKind(folder) == PathKind::Folder ? folder.string() : std::string(),
            absolute.string(), "kestrova: " + path + ": " + why};
}

bool EnterStartingFolder(const StartingPoint& start) {
    return start.folder.empty() || ::chdir(start.folder.c_str()) == 0;
}
