#pragma once

// Builds folder trees for the lists' tests with plain system calls, so names can hold any
// bytes and entries can be of any kind.

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace temp_tree {

inline void Check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what + ": " + std::to_string(errno));
    }
}

inline void WriteFile(const std::string& path, const std::string& content = {}) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "create " + path);
    const bool written =
        write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(fd);
    Check(written, "write " + path);
}

inline std::string ReadFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "<cannot open>";
    }
    std::string content;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        content.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return content;
}

inline void MakeFolder(const std::string& path) {
    Check(mkdir(path.c_str(), 0755) == 0, "mkdir " + path);
}

inline void MakeLink(const std::string& target, const std::string& path) {
    Check(symlink(target.c_str(), path.c_str()) == 0, "symlink " + path);
}

inline void MakeFifo(const std::string& path) {
    Check(mkfifo(path.c_str(), 0644) == 0, "mkfifo " + path);
}

// Makes an entry from a short description: "name" a file, "name/" a folder, "name->target" a
// link, "name|" a FIFO, "name!" a file nobody may read.
inline void Make(const std::string& folder, const std::string& description) {
    const auto arrow = description.find("->");
    if (arrow != std::string::npos) {
        MakeLink(description.substr(arrow + 2), folder + "/" + description.substr(0, arrow));
    } else if (description.ends_with('/')) {
        MakeFolder(folder + "/" + description.substr(0, description.size() - 1));
    } else if (description.ends_with('|')) {
        MakeFifo(folder + "/" + description.substr(0, description.size() - 1));
    } else if (description.ends_with('!')) {
        const std::string path = folder + "/" + description.substr(0, description.size() - 1);
        WriteFile(path);
        Check(chmod(path.c_str(), 0) == 0, "chmod " + path);
    } else {
        WriteFile(folder + "/" + description);
    }
}

// A folder of its own under the temporary directory, removed with all it holds, whatever the
// bytes of the names in it (QTemporaryDir cannot remove names that are not UTF-8).
class Folder {
public:
    Folder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrova-lists-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~Folder() {
        if (!path_.empty()) {
            nftw(path_.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool isValid() const { return !path_.empty(); }
    QByteArray path() const { return QByteArray::fromStdString(path_); }

private:
    static int Remove(const char* path, const struct stat*, int, FTW*) {
        ::remove(path);
        return 0;
    }

    std::string path_;
};

} // namespace temp_tree
