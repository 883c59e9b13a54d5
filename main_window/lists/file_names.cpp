/*
 * Turns file-system byte names into display text and makes paths absolute without touching the
 * disk. DisplayFileName keeps valid UTF-8 and turns each stray byte into U+FFFD; AbsoluteFolder
 * puts the working directory before a relative path, and CleanAbsolute drops ".", ".." and doubled
 * separators by text alone.
 */
#include "file_names.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace {

bool IsContinuation(unsigned char byte) {
    // Continuation bytes have the bit form 10xxxxxx.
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
        // After E0 the second byte must be A0 or above, or the form is overlong; after ED it must
        // be below A0, which keeps out the surrogates U+D800 to U+DFFF.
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
        // After F0 a second byte below 90 is overlong; after F4 one from 90 up would pass
        // U+10FFFF.
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
            return 0;
        }
        return 4;
    }
    // C0, C1, F5 to FF and a lone continuation byte never start a sequence.
    return 0;
}

// Steps are taken as written, links too; the root's parent is the root, as the kernel has it.
QByteArray CleanAbsolute(QByteArrayView path) {
    std::vector<QByteArrayView> steps;
    // The <= lets the step after the last slash be read; for "/a/../b" the steps become a, then
    // none, then b, which gives "/b".
    for (qsizetype start = 0; start <= path.size();) {
        qsizetype end = path.indexOf('/', start);
        if (end < 0) {
            end = path.size();
        }
        const QByteArrayView step = path.sliced(start, end - start);
        if (step == "..") {
            if (!steps.empty()) {
                steps.pop_back();
            }
        } else if (!step.isEmpty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    if (steps.empty()) {
        return QByteArrayLiteral("/");
    }
    QByteArray clean;
    clean.reserve(path.size());
    for (const auto step : steps) {
        clean.append('/').append(step);
    }
    return clean;
}

} // namespace

QString DisplayFileName(QByteArrayView bytes) {
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype n = ValidSequenceLength(bytes, i);
        if (n == 0) {
            break;
        }
        i += n;
    }
    // The common case: every byte was valid, so the whole name decodes at once.
    if (i == bytes.size()) {
        return QString::fromUtf8(bytes);
    }
    QString name = QString::fromUtf8(bytes.first(i));
    // From the first bad byte, each invalid byte becomes one U+FFFD and scanning goes on at the
    // next byte, so bytes a, FF, b show as a, U+FFFD, b.
    while (i < bytes.size()) {
        const qsizetype n = ValidSequenceLength(bytes, i);
        if (n == 0) {
            name.append(QChar::ReplacementCharacter);
            ++i;
        } else {
            name.append(QString::fromUtf8(bytes.sliced(i, n)));
            i += n;
        }
    }
    return name;
}

QByteArray CurrentFolder() {
    std::vector<char> buffer(4096);
    // getcwd fails with ERANGE while the buffer is too small, so the buffer doubles from 4096
    // until the path fits; any other error gives an empty result.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

QByteArray AbsoluteFolder(QByteArrayView folder) {
    if (folder.isEmpty()) {
        return {};
    }
    if (folder.startsWith('/')) {
        return CleanAbsolute(folder);
    }
    QByteArray path = CurrentFolder();
    if (path.isEmpty()) {
        return {};
    }
    return CleanAbsolute(path.append('/').append(folder));
}
