/*
 * Tests the whole-file reader against a 64-byte limit. Each refused kind of path, made in a
 * temporary folder, must give no bytes, the expected Failure and the words Describe gives for it.
 * Regular files up to the limit must come back whole, and ReadRegularFileStart must give the first
 * bytes of a larger file. Folder creates its directory when built and removes it, with everything
 * in it, when destroyed.
 */
#include "whole_file/read_whole_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using WholeFile::Failure;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t Limit = 64;

struct Folder {
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
    std::string Write(const char* name, std::size_t size) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is returned.
        std::ofstream(path / name, std::ios::binary) << std::string(size, 'x');
        return (path / name).string();
    }
    // The process id keeps test processes that run at the same time from sharing one folder. This
    // member is set before the constructor body creates the directory.
    fs::path path = fs::temp_directory_path() / ("kestrova-whole-" + std::to_string(::getpid()));
};

struct RefusedCase {
    const char* what;
    std::function<std::string(const Folder&)> make; // gives the path to read
    Failure failure;
    const char* reason; // what Describe says
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.what;
}

class ReadRegularFileRefuses : public ::testing::TestWithParam<RefusedCase> {};

// Each is refused for its own reason, in words, without waiting on a FIFO.
TEST_P(ReadRegularFileRefuses, WithItsReason) {
    Folder folder;
    const auto result = WholeFile::ReadRegularFile(GetParam().make(folder), Limit);
    EXPECT_FALSE(result.bytes);
    EXPECT_EQ(result.failure, GetParam().failure);
    EXPECT_EQ(WholeFile::Describe(result.failure, result.error), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRegularFileRefuses,
    ::testing::Values(RefusedCase{"a missing file",
                                  [](const Folder& f) { return (f.path / "none.mid").string(); },
                                  Failure::CannotOpen, "No such file or directory"},
                      RefusedCase{"a name cut by a zero byte",
                                  [](const Folder& f) {
                                      // a.mid exists, so the part before the zero byte names a
                                      // real file; the case still expects CannotOpen for the whole
                                      // string.
                                      f.Write("a.mid", 1);
                                      return (f.path / "a.mid").string() + std::string(1, '\0') +
                                             "b";
                                  },
                                  Failure::CannotOpen, "No such file or directory"},
                      RefusedCase{"a folder", [](const Folder& f) { return f.path.string(); },
                                  Failure::NotRegular, "is not a regular file"},
                      RefusedCase{"a FIFO",
                                  [](const Folder& f) {
                                      const auto fifo = (f.path / "fifo.mid").string();
                                      ::mkfifo(fifo.c_str(), 0600);
                                      return fifo;
                                  },
                                  Failure::NotRegular, "is not a regular file"},
                      RefusedCase{"a device",
                                  [](const Folder&) { return std::string("/dev/zero"); },
                                  Failure::NotRegular, "is not a regular file"},
                      RefusedCase{"a file over the limit",
                                  [](const Folder& f) { return f.Write("big.mid", Limit + 1); },
                                  Failure::TooLarge, "is too large"}));

TEST(ReadRegularFile, ReadsAFileUpToTheLimitWhole) {
    Folder folder;
    // Sizes are empty, one byte and exactly the limit; one byte over is the refused case above.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, Limit}) {
        const auto result = WholeFile::ReadRegularFile(folder.Write("song.mid", size), Limit);
        ASSERT_TRUE(result.bytes) << size;
        // Both views of the bytes must report the same size.
        EXPECT_EQ(result.bytes->Bytes().size(), size);
        EXPECT_EQ(result.bytes->Octets().size(), size);
    }
}

TEST(ReadRegularFileStart, GivesTheFirstBytesOfALargerFile) {
    Folder folder;
    // A 192-byte file must come back cut to its first 64 bytes.
    const auto result = WholeFile::ReadRegularFileStart(folder.Write("big.mid", Limit * 3), Limit);
    ASSERT_TRUE(result.bytes);
    EXPECT_EQ(result.bytes->Bytes().size(), Limit);
    // A device is refused by this reader too, though reading it never reaches an end.
    EXPECT_FALSE(WholeFile::ReadRegularFileStart("/dev/zero", Limit).bytes);
}

TEST(ReadRegularFile, NeverGivesSuccessAsTheReasonForAFailure) {
    // With error 0 the failure's own words are given, not the system text for a zero error number.
    EXPECT_EQ(WholeFile::Describe(Failure::CannotRead, 0), "cannot be read");
    EXPECT_EQ(WholeFile::Describe(Failure::CannotRead, EIO), "Input/output error");
}

} // namespace
