#include "starting_point.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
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

bool IsFolder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

StartingPoint StartingPointOf(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const std::filesystem::path absolute = Absolute(path);
    struct stat info {};
    if (::stat(absolute.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return {absolute.string(), {}, {}};
        }
        return {absolute.parent_path().string(), absolute.string(), {}};
    }
    const std::string why = std::strerror(errno);
    const std::filesystem::path folder = absolute.parent_path();
    return {IsFolder(folder) ? folder.string() : std::string(), absolute.string(),
            "kestrova: " + path + ": " + why};
}

bool EnterStartingFolder(const StartingPoint& start) {
    return start.folder.empty() || ::chdir(start.folder.c_str()) == 0;
}
