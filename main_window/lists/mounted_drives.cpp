/*
 * Turns the kernel's mount table into the drives a user would browse. ParseMountInfo splits the
 * text into lines and ParseLine takes each line's device number, mount point and type. A later
 * mount at the same point replaces an earlier one, and DriveHolding finds the mount that holds
 * home. The mounts kept are labelled through a map from "major:minor" to label, which
 * ReadDiskLabels builds from /dev/disk/by-label. ReadMountedDrives feeds the process's own table,
 * HOME and those labels into ParseMountInfo.
 */
#include "mounted_drives.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Nothing a user keeps files on: kernel interfaces, memory-backed scratch space, container
// layers and the desktop's helper mounts.
constexpr std::array PseudoFileSystems = {
    "autofs",      "binfmt_misc", "bpf",        "cgroup",     "cgroup2",   "configfs",
    "debugfs",     "devpts",      "devtmpfs",   "efivarfs",   "fusectl",   "fuse.gvfsd-fuse",
    "fuse.portal", "hugetlbfs",   "mqueue",     "nsfs",       "overlay",   "proc",
    "pstore",      "ramfs",       "rpc_pipefs", "securityfs", "selinuxfs", "sysfs",
    "tmpfs",       "tracefs",     "aufs",
};

// Exact match on the type string, so "fuse.gvfsd-fuse" is pseudo while another fuse type such as
// "fuse.sshfs" is not.
bool IsPseudo(std::string_view type) {
    return std::find(PseudoFileSystems.begin(), PseudoFileSystems.end(), type) !=
           PseudoFileSystems.end();
}

// Matches only at a path component boundary: "/media" holds "/media" and "/media/usb" but not
// "/mediafiles". The root needs its own case because for "/home" the byte after "/" is 'h', not a
// separator.
bool IsAtOrUnder(std::string_view path, std::string_view folder) {
    if (folder == "/") {
        return !path.empty() && path[0] == '/';
    }
    return path.substr(0, folder.size()) == folder &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

bool IsRemovableMediaPlace(std::string_view mountPoint) {
    return IsAtOrUnder(mountPoint, "/media") || IsAtOrUnder(mountPoint, "/run/media") ||
           IsAtOrUnder(mountPoint, "/mnt");
}

// One parsed line; Device is the "major:minor" text used as the key into DiskLabels.
struct MountLine {
    std::string Device;
    std::string MountPoint;
    std::string Type;
};

// id parent major:minor root mount-point options [optional fields] - type source super-options
bool ParseLine(std::string_view line, MountLine& out) {
    // Splits on runs of spaces, so no field is ever empty, and the kernel's escapes keep spaces
    // inside a field from splitting it.
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        line.remove_prefix(start);
        const auto end = line.find(' ');
        fields.push_back(line.substr(0, end));
        line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    }
    // The number of optional fields varies, so the type is found after the "-" separator rather
    // than at a fixed index. At least six fields (id up to options) must come before it, and a
    // type after it.
    const auto separator = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 6 || separator == fields.end() || separator - fields.begin() < 6 ||
        fields.end() - separator < 2) {
        return false;
    }
    out.Device = std::string(fields[2]);
    // Field 4 is the mount point and field 2 the device number, whose digits and colon need no
    // unescaping.
    out.MountPoint = UnescapeMountField(fields[4]);
    out.Type = UnescapeMountField(*(separator + 1));
    return true;
}

// udev writes unsafe characters of a label as \xHH.
std::string UnescapeLabel(std::string_view label) {
    // "\x20" becomes a space. A backslash not followed by 'x' and two hex digits is kept as it is,
    // and the check i + 3 < size ensures both digits exist before they are read.
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '\\' && i + 3 < label.size() && label[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(label[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(label[i + 3]))) {
            out.push_back(
                static_cast<char>(std::stoi(std::string(label.substr(i + 2, 2)), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(label[i]);
        }
    }
    return out;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Each entry's name is a label. fstatat follows the link to the device node, and its st_rdev gives
// the key in the mount table's form, for example "8:1". Without the folder the map is empty and
// every label stays empty.
DiskLabels ReadDiskLabels() {
    DiskLabels labels;
    std::unique_ptr<DIR, DirCloser> dir(opendir("/dev/disk/by-label"));
    if (!dir) {
        return labels;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat status {};
        if (fstatat(dirfd(dir.get()), entry->d_name, &status, 0) == 0 && S_ISBLK(status.st_mode)) {
            labels[std::to_string(major(status.st_rdev)) + ":" +
                   std::to_string(minor(status.st_rdev))] = UnescapeLabel(name);
        }
    }
    return labels;
}

} // namespace

// Needs exactly three octal digits after a backslash: "\040" gives 0*64 + 4*8 + 0 = 32, a space.
// Anything else is copied unchanged.
std::string UnescapeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// The longest match wins. With "/" and "/home" mounted, "/home/ann" gives "/home". An empty path
// matches nothing, not even "/".
std::string DriveHolding(const std::vector<std::string>& mountPoints, std::string_view path) {
    std::string best;
    for (const auto& mountPoint : mountPoints) {
        if (IsAtOrUnder(path, mountPoint) && (best.empty() || mountPoint.size() > best.size())) {
            best = mountPoint;
        }
    }
    return best;
}

std::vector<MountedDrive> ParseMountInfo(std::string_view mountInfo, std::string_view home,
                                         const DiskLabels& labels) {
    // A later line for the same mount point is a mount over the earlier one: it is what shows.
    std::vector<MountLine> mounts;
    while (!mountInfo.empty()) {
        const auto end = mountInfo.find('\n');
        MountLine mount;
        if (ParseLine(mountInfo.substr(0, end), mount)) {
            // Erasing the earlier entry first leaves one entry per mount point: the last one, now
            // moved to the end.
            std::erase_if(mounts,
                          [&](const MountLine& m) { return m.MountPoint == mount.MountPoint; });
            mounts.push_back(std::move(mount));
        }
        mountInfo.remove_prefix(end == std::string_view::npos ? mountInfo.size() : end + 1);
    }

    std::vector<std::string> mountPoints;
    for (const auto& mount : mounts) {
        mountPoints.push_back(mount.MountPoint);
    }
    // With HOME unset or empty there is no home drive, so only the media places add drives.
    const std::string homeDrive = home.empty() ? std::string() : DriveHolding(mountPoints, home);

    // The root is listed even when the table has no "/" line; its label is then empty.
    std::vector<MountedDrive> drives{{"/", {}}};
    for (const auto& mount : mounts) {
        const auto label = labels.find(mount.Device);
        const std::string labelText = label == labels.end() ? std::string() : label->second;
        if (mount.MountPoint == "/") {
            drives.front().Label = labelText;
            continue;
        }
        // Home is where the user's files are, whatever holds it.
        const bool wanted = mount.MountPoint == homeDrive ||
                            (IsRemovableMediaPlace(mount.MountPoint) && !IsPseudo(mount.Type));
        if (wanted) {
            drives.push_back({mount.MountPoint, labelText});
        }
    }
    // Sorting starts at the second entry so the root stays first; mount points compare byte by
    // byte.
    std::sort(drives.begin() + 1, drives.end(), [](const MountedDrive& a, const MountedDrive& b) {
        return a.MountPoint < b.MountPoint;
    });
    return drives;
}

std::vector<MountedDrive> ReadMountedDrives() {
    // When the file cannot be read the text is empty, and only the root is returned.
    std::ifstream file("/proc/self/mountinfo");
    std::ostringstream text;
    text << file.rdbuf();
    const char* home = std::getenv("HOME");
    return ParseMountInfo(text.str(), home ? home : "", ReadDiskLabels());
}
