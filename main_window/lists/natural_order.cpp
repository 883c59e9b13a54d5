/*
 * Compares two names piece by piece: each run of digits by its numeric value, any other character
 * by a case fold. Digit and Folded answer ASCII directly and use Qt's Unicode data only above it.
 * Names equal under these rules are then ordered by leading zeros, then by a case-sensitive
 * compare.
 */
#include "natural_order.h"

namespace {

// Names are mostly ASCII: answer those without the Unicode tables.
int Digit(QStringView s, qsizetype i) {
    // Past the end gives -1, so the run scans below stop at the end of a name without a separate
    // bounds check.
    if (i >= s.size()) {
        return -1;
    }
    const char16_t c = s[i].unicode();
    if (c < 0x80) {
        return c >= u'0' && c <= u'9' ? c - u'0' : -1;
    }
    return QChar(c).digitValue();
}

char16_t Folded(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
        return u >= u'A' && u <= u'Z' ? char16_t(u - u'A' + u'a') : u;
    }
    return c.toCaseFolded().unicode();
}

int Sign(qsizetype v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

int CompareNaturally(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    int zeros = 0; // which name had more leading zeros in the first run that differed so
    while (i < a.size() && j < b.size()) {
        if (Digit(a, i) >= 0 && Digit(b, j) >= 0) {
            const qsizetype runA = i;
            const qsizetype runB = j;
            // Skips leading zeros. For an all-zero run such as "00" it skips everything, leaving
            // no significant digits.
            while (Digit(a, i) == 0) {
                ++i;
            }
            while (Digit(b, j) == 0) {
                ++j;
            }
            const qsizetype zerosA = i - runA;
            const qsizetype zerosB = j - runB;
            qsizetype endA = i;
            qsizetype endB = j;
            while (Digit(a, endA) >= 0) {
                ++endA;
            }
            while (Digit(b, endB) >= 0) {
                ++endB;
            }
            // Fewer significant digits means a smaller number: for "track2" against "track10", 1
            // digit against 2 gives -1.
            if (endA - i != endB - j) {
                return Sign((endA - i) - (endB - j));
            }
            for (; i < endA; ++i, ++j) {
                if (Digit(a, i) != Digit(b, j)) {
                    // Same length, so the first digit that differs decides, for example 3 - 5 =
                    // -2.
                    return Digit(a, i) - Digit(b, j);
                }
            }
            // Only the first run whose zero counts differ is recorded: "a01b2" against "a1b02"
            // records 1 from the first run.
            if (zeros == 0 && zerosA != zerosB) {
                zeros = Sign(zerosA - zerosB);
            }
            continue;
        }
        const char16_t ca = Folded(a[i]);
        const char16_t cb = Folded(b[j]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // All pieces matched but one name has more left; the longer one, such as "ab" against "a",
    // comes after.
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;
    }
    if (zeros != 0) {
        return zeros;
    }
    // The names differ only in case, if at all: "Track" comes before "track" because 'A' is below
    // 'a'.
    return Sign(a.compare(b, Qt::CaseSensitive));
}
