#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// File names on Linux are bytes and need not be UTF-8. The lists keep paths as those very bytes,
// so that any file opens, and turn a name into text only to show it.

// The name as a person should see it: valid UTF-8 reads as QFile::decodeName reads it, and each
// byte that is not part of valid UTF-8 shows as U+FFFD.
QString DisplayFileName(QByteArrayView bytes);

// The process's current directory; empty when it cannot be told.
QByteArray CurrentFolder();

// The folder as an absolute path without "." and ".." steps or doubled separators; relative
// paths are taken from the process's current directory. Links are kept as they are named.
QByteArray AbsoluteFolder(QByteArrayView folder);
