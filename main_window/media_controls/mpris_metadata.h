#pragma once

#include <QByteArray>
#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

// The desktop's description of the chosen file: an id of its own, the title
// the window shows (the file's name when it has none), its URL, and its length
// in microseconds when known (above zero). With no file chosen, only the id
// that means "no track".
QVariantMap MprisMetadata(const QByteArray& filePath, const QString& titleShown,
                          qint64 lengthMicroseconds = 0);

// The chosen file's mpris:trackid: the same for the same path, and the id
// that means "no track" for none.
QDBusObjectPath MprisTrackId(const QByteArray& filePath);

// file:// and the path's bytes, percent-encoded as they are, whatever their encoding.
QString FileUrlOfPath(const QByteArray& filePath);
