/*
 * Checks how the kernel's mountinfo table becomes the list of drives a user browses, each a mount
 * point with a label looked up by the "major:minor" device field. ParseMountInfo takes the whole
 * table, the home folder and a device-to-label map. UnescapeMountField undoes the octal escapes in
 * a mount-point field. DriveHolding picks which mount point holds a path. One test reads this
 * machine's live table.
 */
#include "main_window/lists/mounted_drives.h"

#include <gtest/gtest.h>

namespace {

// Lines as the kernel writes them, from this machine and from ordinary desktops.
constexpr const char* ContainerRoot =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
    "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,mode=755\n"
    "27 24 0:25 / /dev/pts rw,relatime - devpts devpts rw,mode=600\n"
    "28 1 0:40 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n"
    "29 28 0:26 / /mnt/tools ro,nosuid - tmpfs none ro,size=4k\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

// Mixes real disks, removable media under /media and /run/media, a network share, and system or
// memory file systems that must be filtered out. /mediaX checks that a name merely starting like
// /media is not taken for removable media.
constexpr const char* Desktop =
    "25 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "26 25 0:5 / /dev rw,nosuid shared:2 - devtmpfs udev rw\n"
    "27 25 0:24 / /run rw,nosuid shared:5 - tmpfs tmpfs rw,mode=755\n"
    "28 25 8:3 / /home rw,relatime shared:30 - ext4 /dev/sda3 rw\n"
    "29 27 0:50 / /run/user/1000 rw shared:300 - tmpfs tmpfs rw,mode=700\n"
    "30 29 0:51 / /run/user/1000/gvfs rw shared:301 - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "31 25 8:17 / /media/ann/MY\\040STICK rw,nosuid shared:400 - vfat /dev/sdb1 rw\n"
    "32 27 11:0 / /run/media/ann/CD\\134ROM ro shared:401 - iso9660 /dev/sr0 ro\n"
    "33 25 0:60 / /mnt/server rw shared:402 - nfs4 host:/export rw\n"
    "34 25 0:61 / /mnt/scratch rw shared:403 - tmpfs tmpfs rw\n"
    "35 25 0:62 / /snap/core/1 ro shared:404 - squashfs /dev/loop0 ro\n"
    "36 25 0:63 / /mediaX rw shared:405 - ext4 /dev/sdc1 rw\n";

// labels maps a device field such as "8:17" to its label. expected lists the drives in order, each
// as mount point then label, with the label empty when the device has none.
struct MountCase {
    const char* name;
    std::string mountInfo;
    std::string home;
    DiskLabels labels;
    std::vector<MountedDrive> expected;
};

class ParseMountInfoTest : public testing::TestWithParam<MountCase> {};

TEST_P(ParseMountInfoTest, ListsWhatAUserBrowses) {
    const auto& c = GetParam();
    // The whole vector is compared, so both the drives chosen and their order count.
    EXPECT_EQ(ParseMountInfo(c.mountInfo, c.home, c.labels), c.expected);
}

// In a container, only the overlay root survives. A disk elsewhere, like /home, appears only while
// it holds the home folder, and a tmpfs appears only then. Two mounts on one point show once, with
// the later device's label. Lines lacking " - " or anything after it, blank lines and garbage are
// skipped, and a last line without a newline is still read. "/" is listed even for an empty table.
INSTANTIATE_TEST_SUITE_P(
    Tables, ParseMountInfoTest,
    testing::Values(
        MountCase{
            "ContainerKeepsItsOverlayRootAndNothingElse", ContainerRoot, "/root", {}, {{"/", ""}}},
        MountCase{"DesktopWithHomeAndMedia",
                  Desktop,
                  "/home/ann",
                  {{"8:17", "MY STICK"}, {"8:2", "system"}},
                  {{"/", "system"},
                   {"/home", ""},
                   {"/media/ann/MY STICK", "MY STICK"},
                   {"/mnt/server", ""},
                   {"/run/media/ann/CD\\ROM", ""}}},
        MountCase{"HomeOnTheRootAddsNothing",
                  Desktop + std::string(),
                  "/srv/ann",
                  {},
                  {{"/", ""},
                   {"/media/ann/MY STICK", ""},
                   {"/mnt/server", ""},
                   {"/run/media/ann/CD\\ROM", ""}}},
        MountCase{"HomeOnAMemoryFileSystemIsStillHome",
                  "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                  "2 1 0:30 / /home/live rw - tmpfs tmpfs rw\n",
                  "/home/live",
                  {},
                  {{"/", ""}, {"/home/live", ""}}},
        MountCase{"MountedOverShowsOnce",
                  "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                  "2 1 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
                  "3 2 8:33 / /media/stick rw - exfat /dev/sdc1 rw\n",
                  "",
                  {{"8:33", "NEW"}},
                  {{"/", ""}, {"/media/stick", "NEW"}}},
        MountCase{"MalformedLinesAreSkipped",
                  "garbage\n"
                  "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                  "2 1 8:2 / /mnt/a rw no-separator ext4 /dev/sda2 rw\n"
                  "3 1 8:3 / /mnt/b rw -\n"
                  "\n"
                  "4 1 8:4 / /mnt/c rw - ext4 /dev/sda4 rw",
                  "",
                  {},
                  {{"/", ""}, {"/mnt/c", ""}}},
        MountCase{"EmptyTableStillHasTheRoot", "", "/home/ann", {}, {{"/", ""}}}),
    [](const testing::TestParamInfo<MountCase>& info) { return std::string(info.param.name); });

struct EscapeCase {
    const char* name;
    std::string field;
    std::string expected;
};

class UnescapeMountFieldTest : public testing::TestWithParam<EscapeCase> {};

// A backslash followed by exactly three octal digits becomes that byte: \040 is 32, a space, and
// \134 a backslash. An escape with only two digits, one containing 8 or 9, or a lone trailing
// backslash is kept as written.
TEST_P(UnescapeMountFieldTest, UndoesOctalEscapes) {
    EXPECT_EQ(UnescapeMountField(GetParam().field), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, UnescapeMountFieldTest,
    testing::Values(EscapeCase{"Plain", "/media/stick", "/media/stick"},
                    EscapeCase{"Space", "/media/MY\\040STICK", "/media/MY STICK"},
                    EscapeCase{"TabAndNewline", "/a\\011b\\012c", "/a\tb\nc"},
                    EscapeCase{"Backslash", "/a\\134b", "/a\\b"},
                    EscapeCase{"ShortEscapeKept", "/a\\04", "/a\\04"},
                    EscapeCase{"NotOctalKept", "/a\\089", "/a\\089"},
                    EscapeCase{"TrailingBackslashKept", "/a\\", "/a\\"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

struct HoldingCase {
    const char* name;
    std::string path;
    std::string expected;
};

class DriveHoldingTest : public testing::TestWithParam<HoldingCase> {};

// Picks the deepest mount point that equals the path or sits above it at a separator boundary.
// "/media/usb2/songs" falls back to "/", and a relative path gets "" because no mount point holds
// it.
TEST_P(DriveHoldingTest, PicksTheDeepestMountPointAbovePath) {
    const std::vector<std::string> mountPoints{"/", "/media/usb", "/home"};
    EXPECT_EQ(DriveHolding(mountPoints, GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DriveHoldingTest,
    testing::Values(HoldingCase{"Root", "/", "/"}, HoldingCase{"OnRoot", "/etc/x", "/"},
                    HoldingCase{"MountPointItself", "/media/usb", "/media/usb"},
                    HoldingCase{"Inside", "/media/usb/songs/a", "/media/usb"},
                    HoldingCase{"NameThatOnlyStartsAlike", "/media/usb2/songs", "/"},
                    HoldingCase{"Relative", "songs", ""}),
    [](const testing::TestParamInfo<HoldingCase>& info) { return std::string(info.param.name); });

// Reads the running machine's table, so it asserts only what any system shows: the root first.
TEST(ReadMountedDrivesTest, ThisMachineListsTheRootFirst) {
    const auto drives = ReadMountedDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front().MountPoint, "/");
}

} // namespace
