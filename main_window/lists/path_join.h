#pragma once

#include <QString>

// A file inside a folder: one separator between them, also when the folder is
// the root "/" or already ends in one.
inline QString JoinPath(const QString& folder, const QString& fileName) {
    return folder.endsWith(u'/') ? folder + fileName : folder + u'/' + fileName;
}
