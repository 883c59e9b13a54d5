/*
 * Turns file URIs into local paths and tells URIs from plain paths. LocalPathOfFileUri checks the
 * scheme without regard to case, strips an authority that is empty or localhost, insists on an
 * absolute path and decodes its escapes through PercentDecoded. LooksLikeUri is the looser test
 * the command line uses to decide which of the two it was given.
 */
#include "file_uri.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace {

// Bytes go through unsigned char before tolower so that bytes above 127 are not negative; a text
// shorter than the prefix never matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// -1 for any character that is not a hex digit, which the decoder treats as malformed.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return -1;
}

std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // Two more characters must follow the '%': "%41" at the end passes (i is 0, 2 is less than
        // 3), "%4" does not.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        // "%00" is refused; "%2F" decodes to '/' like any other byte.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

} // namespace

std::optional<std::string> LocalPathOfFileUri(std::string_view uri) {
    // A raw zero byte would cut the path short where the system reads it; and
    // no path is longer than PATH_MAX, whose every byte an escape can triple.
    if (!StartsWithNoCase(uri, "file:") || uri.find('\0') != std::string_view::npos ||
        uri.size() > 3 * std::size_t{PATH_MAX} + 16) {
        return std::nullopt;
    }
    std::string_view rest = uri.substr(5);
    if (rest.starts_with("//")) {
        // An authority: empty or this machine, the only host whose files are local.
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (slash == std::string_view::npos ||
            !(host.empty() || (host.size() == 9 && StartsWithNoCase(host, "localhost")))) {
            return std::nullopt;
        }
        // The slash stays in rest, so the path is still absolute.
        rest.remove_prefix(slash);
    }
    // "file:a.mid" names a relative path and is refused; "file:/a.mid" is accepted.
    if (!rest.starts_with('/')) {
        return std::nullopt;
    }
    auto path = PercentDecoded(rest);
    if (path && path->size() >= std::size_t{PATH_MAX}) {
        return std::nullopt;
    }
    return path;
}

bool LooksLikeUri(std::string_view text) {
    if (StartsWithNoCase(text, "file:")) {
        return true;
    }
    const std::size_t colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}
