#include "file_names.h"

#include <QDir>
#include <cerrno>
#include <unistd.h>
#include <vector>

namespace {

constexpr char16_t FirstEscape = 0xDC80;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts at bytes[i], or 0 when there is none.
// Overlong forms, surrogates and code points past U+10FFFF are not valid.
qsizetype ValidSequenceLength(QByteArrayView bytes, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    const qsizetype left = bytes.size() - i;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && IsContinuation(at(i + 1)) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !IsContinuation(at(i + 1)) || !IsContinuation(at(i + 2))) {
            return 0;
        }
        const unsigned char second = at(i + 1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0)) {
            return 0;
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !IsContinuation(at(i + 1)) || !IsContinuation(at(i + 2)) ||
            !IsContinuation(at(i + 3))) {
            return 0;
        }
        const unsigned char second = at(i + 1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

bool IsEscape(QStringView name, qsizetype i) {
    const char16_t c = name[i].unicode();
    if (c < FirstEscape || c > 0xDCFF) {
        return false;
    }
    return i == 0 || !QChar::isHighSurrogate(name[i - 1].unicode());
}

// cleanPath keeps ".." steps above the root; the root's parent is the root.
QString CleanAbsolute(const QString& path) {
    QString clean = QDir::cleanPath(path);
    while (clean == u"/.." || clean.startsWith(u"/../")) {
        clean.remove(0, 3);
    }
    return clean.isEmpty() ? QStringLiteral("/") : clean;
}

} // namespace

QString DecodeFileName(QByteArrayView bytes) {
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype n = ValidSequenceLength(bytes, i);
        if (n == 0) {
            break;
        }
        i += n;
    }
    if (i == bytes.size()) {
        return QString::fromUtf8(bytes);
    }
    QString name = QString::fromUtf8(bytes.first(i));
    while (i < bytes.size()) {
        const qsizetype n = ValidSequenceLength(bytes, i);
        if (n == 0) {
            name.append(QChar(char16_t(FirstEscape + static_cast<unsigned char>(bytes[i]) - 0x80)));
            ++i;
        } else {
            name.append(QString::fromUtf8(bytes.sliced(i, n)));
            i += n;
        }
    }
    return name;
}

QByteArray EncodeFileName(QStringView name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (IsEscape(name, i)) {
            bytes.append(name.sliced(runStart, i - runStart).toUtf8());
            bytes.append(static_cast<char>(name[i].unicode() - FirstEscape + 0x80));
            runStart = i + 1;
        }
    }
    bytes.append(name.sliced(runStart).toUtf8());
    return bytes;
}

QString DisplayFileName(QStringView name) {
    QString shown = name.toString();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (IsEscape(shown, i)) {
            shown[i] = QChar::ReplacementCharacter;
        }
    }
    return shown;
}

QString AbsoluteFolder(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    if (folder.startsWith(u'/')) {
        return CleanAbsolute(folder);
    }
    // QDir::currentPath() would lose bytes that are not UTF-8.
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return CleanAbsolute(DecodeFileName(buffer.data()) + u'/' + folder);
}
