/*
 * Lists one folder's entries through open, fdopendir and readdir, keeping names that pass a name
 * filter and whose kind matches the one asked for. The kind comes from the entry's d_type when the
 * file system gives it; links and unknown kinds are resolved with fstatat against the open folder.
 * A read error partway through gives std::nullopt, not a shorter list. The two public readers
 * differ only in the kind and the filter they pass.
 */
#include "folder_reader.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

// Lets unique_ptr call closedir, which also closes the descriptor that fdopendir took over.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

enum class Kind { RegularFile, Folder, Other };

// Regular files and folders are known from d_type, and other known types such as devices, sockets
// or pipes are Other without a stat. Links and unknown entries fall through to fstatat with flags
// 0, which follows a link, so a link to a folder counts as Folder.
Kind KindOf(DIR* dir, const dirent& entry) {
    switch (entry.d_type) {
    case DT_REG:
        return Kind::RegularFile;
    case DT_DIR:
        return Kind::Folder;
    case DT_LNK:
    case DT_UNKNOWN:
        break;
    default:
        return Kind::Other;
    }
    struct stat status {};
    if (fstatat(dirfd(dir), entry.d_name, &status, 0) != 0) {
        return Kind::Other; // a dangling link, or an entry we may not look at
    }
    if (S_ISREG(status.st_mode)) {
        return Kind::RegularFile;
    }
    return S_ISDIR(status.st_mode) ? Kind::Folder : Kind::Other;
}

template <class Wanted>
std::optional<std::vector<std::string>> ReadNames(const std::string& folder, Kind kind,
                                                  Wanted wanted) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
    if (!dir) {
        // fdopendir failed, so the descriptor is still ours to close.
        close(fd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells the two
        // apart.
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) {
                return std::nullopt; // half a listing would pass for the whole folder
            }
            break;
        }
        const std::string_view name(entry->d_name);
        // The name filter runs before KindOf, so only names that pass ever cost a stat.
        if (name == "." || name == ".." || !wanted(name)) {
            continue;
        }
        if (KindOf(dir.get(), *entry) == kind) {
            names.emplace_back(name);
        }
    }
    return names;
}

} // namespace

// Compares the last four bytes, lowering ASCII letters only, so bytes above 127 are never changed:
// "SONG.MiD" and ".mid" pass, while "a.midi" and "mid" do not.
bool HasMidiSuffix(std::string_view name) {
    if (name.size() < 4) {
        return false;
    }
    const std::string_view end = name.substr(name.size() - 4);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return end[0] == '.' && lower(end[1]) == 'm' && lower(end[2]) == 'i' && lower(end[3]) == 'd';
}

std::optional<std::vector<std::string>> ReadMidiFileNames(const std::string& folder) {
    return ReadNames(folder, Kind::RegularFile, HasMidiSuffix);
}

std::optional<std::vector<std::string>> ReadSubfolderNames(const std::string& folder) {
    // "." and ".." are already dropped in ReadNames; this also drops every other dot name.
    return ReadNames(folder, Kind::Folder, [](std::string_view name) { return name[0] != '.'; });
}
