#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

// One name in a folder: its bytes, which open it, and the text it shows as.
struct FolderEntry {
    QByteArray Name;
    QString Shown;
};

using FolderEntries = std::vector<FolderEntry>;

// A folder's names, ready to show; std::nullopt when the folder cannot be read.
using FolderListing = std::optional<FolderEntries>;

// The names in the order a person reads them. Names shown alike, as names that differ only in
// bytes that are not text are, still get a fixed order.
FolderListing SortedListing(const std::optional<std::vector<std::string>>& names);
