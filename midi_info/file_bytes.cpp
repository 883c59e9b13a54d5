#include "midi_info/file_bytes.h"

#include <string_view>
#include <sys/stat.h>

namespace Module1 {
namespace {

bool IsDotName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.starts_with('.');
}

} // namespace

bool IsVisibleFile(const std::string& path) {
    // A zero byte would cut the name short at the system call and name another file.
    const bool wholeName = path.find('\0') == std::string::npos;
    struct stat info {};
    return wholeName && !IsDotName(path) && ::stat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

std::optional<FileBytes> ReadVisibleFile(const std::string& path) {
    if (IsDotName(path))
        return std::nullopt;
    return WholeFile::ReadRegularFileStart(path, TitleSearchBytes).bytes;
}

} // namespace Module1
