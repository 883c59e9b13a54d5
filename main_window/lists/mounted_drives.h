#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// A mounted file system a user would browse.
struct MountedDrive {
    std::string MountPoint; // bytes, escapes undone
    std::string Label;      // the file system's label; empty when it has none

    bool operator==(const MountedDrive&) const = default;
};

// File system labels by device number, "major:minor" as the mount table writes it.
using DiskLabels = std::map<std::string, std::string>;

// The drives of a mount table in the form of /proc/self/mountinfo: the root always, the file
// system that holds home, and what is mounted at or under /media, /run/media and /mnt, less
// the kernel's and the session's pseudo file systems. A mount point mounted over is listed
// once. The root comes first, the rest ordered by mount point.
std::vector<MountedDrive> ParseMountInfo(std::string_view mountInfo, std::string_view home,
                                         const DiskLabels& labels);

// Undoes the octal escapes (\040 for a space) of a mount table field.
std::string UnescapeMountField(std::string_view field);

// The mount point of the drive that holds path: the longest of mountPoints that is path or one
// of its parent folders; empty when none is.
std::string DriveHolding(const std::vector<std::string>& mountPoints, std::string_view path);

// This process's drives, with labels from /dev/disk/by-label.
std::vector<MountedDrive> ReadMountedDrives();
