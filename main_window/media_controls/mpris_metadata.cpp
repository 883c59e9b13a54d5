/*
 * Builds the MPRIS description of a file from its path bytes. The track id is the path's SHA-1
 * digest in hex, the URL is the percent-encoded path, and the title falls back to the file's name.
 */
#include "mpris_metadata.h"

#include <QCryptographicHash>
#include <QDBusObjectPath>
#include <QFile>

namespace {

constexpr const char* NoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr const char* TrackIdPrefix = "/io/github/kestrova/Kestrova/track/";

// With no slash, lastIndexOf gives -1 and the whole path is the name. QFile::decodeName turns the
// bytes into text in the local file name encoding.
QString FileNameOf(const QByteArray& filePath) {
    return QFile::decodeName(filePath.mid(filePath.lastIndexOf('/') + 1));
}

} // namespace

// An object path may hold only letters, digits and underscores, and a path
// any bytes; its digest names the same file the same way every time.
QDBusObjectPath MprisTrackId(const QByteArray& filePath) {
    if (filePath.isEmpty()) {
        return QDBusObjectPath(QString::fromLatin1(NoTrack));
    }
    // Hex digits only, 40 of them, so the id is a valid object path element.
    const QByteArray digest = QCryptographicHash::hash(filePath, QCryptographicHash::Sha1).toHex();
    return QDBusObjectPath(QString::fromLatin1(TrackIdPrefix) + QString::fromLatin1(digest));
}

QString FileUrlOfPath(const QByteArray& filePath) {
    return QStringLiteral("file://") + QString::fromLatin1(filePath.toPercentEncoding("/"));
}

QVariantMap MprisMetadata(const QByteArray& filePath, const QString& titleShown,
                          qint64 lengthMicroseconds) {
    if (filePath.isEmpty()) {
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(MprisTrackId(filePath))}};
    }
    QVariantMap metadata{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(MprisTrackId(filePath))},
        {QStringLiteral("xesam:title"), titleShown.isEmpty() ? FileNameOf(filePath) : titleShown},
        {QStringLiteral("xesam:url"), FileUrlOfPath(filePath)},
    };
    // A length of zero or below is left out, not sent.
    if (lengthMicroseconds > 0) {
        metadata.insert(QStringLiteral("mpris:length"), lengthMicroseconds);
    }
    return metadata;
}
