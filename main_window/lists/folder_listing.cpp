/*
 * Builds a folder's entries from raw names, pairing each name's bytes with its display text, and
 * sorts them by the natural order of that text.
 */
#include "folder_listing.h"

#include "main_window/lists/file_names.h"
#include "main_window/lists/natural_order.h"

#include <algorithm>

FolderListing SortedListing(const std::optional<std::vector<std::string>>& names) {
    if (!names) {
        return std::nullopt;
    }
    FolderEntries entries;
    entries.reserve(names->size());
    for (const auto& name : *names) {
        QByteArray bytes = QByteArray::fromStdString(name);
        QString shown = DisplayFileName(bytes);
        entries.push_back({std::move(bytes), std::move(shown)});
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const int order = CompareNaturally(a.Shown, b.Shown);
        // A tie in the shown text, as when two names differ only in bytes that both show as
        // U+FFFD, is broken by the raw bytes.
        return order != 0 ? order < 0 : a.Name < b.Name;
    });
    return entries;
}
