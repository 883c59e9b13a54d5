#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names on Linux are bytes and need not be UTF-8; the lists show and hand out text. A byte
// that is not part of valid UTF-8 becomes one of U+DC80..U+DCFF, so the text turns back into the
// very same bytes. Valid UTF-8 decodes and encodes as QFile::decodeName and encodeName do.
QString DecodeFileName(QByteArrayView bytes);
QByteArray EncodeFileName(QStringView name);

// The name as a person should see it: bytes that were not text show as U+FFFD.
QString DisplayFileName(QStringView name);

// The folder as an absolute path without "." and ".." steps or doubled separators; relative
// paths are taken from the process's current directory. Links are kept as they are named.
QString AbsoluteFolder(const QString& folder);
