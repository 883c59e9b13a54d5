#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A file inside a folder: one separator between them, also when the folder is the root "/" or
// already ends in one.
inline QByteArray JoinPath(QByteArrayView folder, QByteArrayView fileName) {
    QByteArray path;
    path.reserve(folder.size() + 1 + fileName.size());
    path.append(folder);
    if (!folder.endsWith('/')) {
        path.append('/');
    }
    return path.append(fileName);
}

// The folder a file's absolute path lies in: "/" for a file at the root.
inline QByteArray FolderOf(QByteArrayView filePath) {
    const qsizetype slash = filePath.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : filePath.first(slash).toByteArray();
}
