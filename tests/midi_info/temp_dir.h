/*
 * Gives one test a unique directory that mkdtemp makes under the system temporary folder, and
 * deletes it with everything in it on destruction. Write drops raw bytes into a file there and
 * returns that file's path.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

// A fresh directory for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrova-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable
        // string whose buffer is passed.
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a temporary directory");
        }
        path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        // Owner rights are given back first so remove_all can get into a directory a test made
        // unreadable. Errors are swallowed because a destructor must not throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& Path() const { return path_; }

    std::string Write(const std::string& name, std::string_view bytes) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        return file.string();
    }

private:
    std::filesystem::path path_;
};
