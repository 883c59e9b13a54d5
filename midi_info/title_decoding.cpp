/*
 * Converts title bytes to UTF-8. Valid UTF-8 is returned as it is; anything else goes through
 * iconv from a code page chosen by the locale name. A named legacy codeset is used as it stands;
 * otherwise a table maps the language to its usual code page. Convert writes U+FFFD for each byte
 * the chosen page rejects, then goes on.
 */
#include "midi_info/title_decoding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <memory>

namespace Module1 {
namespace {

constexpr std::string_view OwnCodePage = "CP932"; // the program speaks Japanese
constexpr std::string_view Replacement = "\xEF\xBF\xBD";

struct LocaleParts {
    std::string_view language;
    std::string_view territory;
    std::string_view codeset;
    std::string_view modifier;
};

// language[_territory][.codeset][@modifier]
LocaleParts SplitLocale(std::string_view locale) {
    LocaleParts parts;
    // The modifier is cut off first, then the codeset, then the territory: "sr_RS.UTF-8@latin"
    // gives language sr, territory RS, codeset UTF-8 and modifier latin.
    if (const std::size_t at = locale.find('@'); at != std::string_view::npos) {
        parts.modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (const std::size_t dot = locale.find('.'); dot != std::string_view::npos) {
        parts.codeset = locale.substr(dot + 1);
        locale = locale.substr(0, dot);
    }
    if (const std::size_t underscore = locale.find('_'); underscore != std::string_view::npos) {
        parts.territory = locale.substr(underscore + 1);
        locale = locale.substr(0, underscore);
    }
    parts.language = locale;
    return parts;
}

std::string Lowercase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool IsUtf8Codeset(std::string_view codeset) {
    const std::string lower = Lowercase(codeset);
    return lower == "utf-8" || lower == "utf8";
}

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

std::string_view CodePageForLanguage(const LocaleParts& parts) {
    const std::string_view language = parts.language;
    // With no locale, or with C or POSIX, legacy titles are read as Japanese, the same as ja.
    if (language.empty() || language == "C" || language == "POSIX") {
        return OwnCodePage;
    }
    if (language == "ja") {
        return "CP932";
    }
    if (language == "ko") {
        return "CP949";
    }
    if (language == "zh") {
        // zh_TW, zh_HK and zh_MO give CP950; any other territory, or none, gives CP936.
        return IsOneOf(parts.territory, {"TW", "HK", "MO"}) ? "CP950" : "CP936";
    }
    if (language == "sr") {
        // Only the modifier latin picks CP1250: sr_RS gives CP1251, and sr_RS@latin gives CP1250.
        return parts.modifier == "latin" ? "CP1250" : "CP1251";
    }
    if (IsOneOf(language, {"ru", "uk", "be", "bg", "mk", "kk", "ky", "mn", "tt", "ba", "tg"})) {
        return "CP1251";
    }
    if (IsOneOf(language, {"cs", "pl", "sk", "sl", "hu", "hr", "ro", "bs", "sq", "hsb", "dsb"})) {
        return "CP1250";
    }
    if (language == "el") {
        return "CP1253";
    }
    if (IsOneOf(language, {"tr", "az"})) {
        return "CP1254";
    }
    if (IsOneOf(language, {"he", "yi"})) {
        return "CP1255";
    }
    if (IsOneOf(language, {"ar", "fa", "ur", "ps"})) {
        return "CP1256";
    }
    if (IsOneOf(language, {"lt", "lv", "et"})) {
        return "CP1257";
    }
    if (language == "vi") {
        return "CP1258";
    }
    if (language == "th") {
        return "CP874";
    }
    return "CP1252";
}

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Converter = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

Converter OpenToUtf8(const std::string& codePage) {
    const iconv_t cd = iconv_open("UTF-8", codePage.c_str());
    // iconv_open reports failure as (iconv_t)-1. Turning that into null lets a caller test the
    // Converter to learn whether iconv knows the page.
    return Converter(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

std::string Convert(iconv_t cd, std::string_view bytes) {
    std::string out;
    std::array<char, 1024> chunk;
    char* in = const_cast<char*>(bytes.data()); // iconv's signature; it does not write
    std::size_t inLeft = bytes.size();
    // Each pass converts what fits in chunk and keeps it. E2BIG only means chunk is full, so the
    // loop simply goes round again.
    while (inLeft > 0) {
        char* to = chunk.data();
        std::size_t toLeft = chunk.size();
        const std::size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
        out.append(chunk.data(), chunk.size() - toLeft);
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // EILSEQ or EINVAL (a sequence cut short by the end): this byte cannot be decoded.
        out += Replacement;
        // Exactly one byte is skipped and the shift state is reset, so decoding resumes at the
        // next byte. A lone CP932 lead byte at the end gives one U+FFFD.
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* to = chunk.data();
    std::size_t toLeft = chunk.size();
    iconv(cd, nullptr, nullptr, &to, &toLeft);
    out.append(chunk.data(), chunk.size() - toLeft);
    return out;
}

} // namespace

std::string CodePageForLocale(std::string_view locale) {
    const LocaleParts parts = SplitLocale(locale);
    // A legacy codeset wins, so de_DE.ISO-8859-1 gives ISO-8859-1. A UTF-8 codeset tells nothing
    // about non-UTF-8 bytes, so ja_JP.UTF-8 gives CP932 from the language, and a codeset after C
    // or POSIX is ignored.
    if (!parts.codeset.empty() && !IsUtf8Codeset(parts.codeset) && parts.language != "C" &&
        parts.language != "POSIX") {
        return std::string(parts.codeset);
    }
    return std::string(CodePageForLanguage(parts));
}

std::string LocaleFromEnvironment() {
    // An empty variable counts as unset, so LANG is read when LC_ALL and LC_CTYPE are both empty.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return value;
        }
    }
    return {};
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80;  // bounds of the second byte, excluding overlong forms,
        unsigned char high = 0xBF; // surrogates and code points past U+10FFFF
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After E0, a second byte below A0 would be overlong; after ED, one above 9F would be
            // a surrogate, so ED A0 80 fails.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // After F0, a second byte below 90 is overlong; after F4, one above 8F passes
            // U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            // 80 to C1 (continuation bytes and overlong two-byte leads) and F5 to FF never start a
            // sequence.
            return false;
        }
        if (bytes.size() - i < length) {
            return false;
        }
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < 0x80 || next > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::string DecodeInFirstKnownCodePage(std::string_view bytes,
                                       const std::vector<std::string>& codePages) {
    // The first page iconv can open is used; its converter is closed when it leaves scope.
    for (const std::string& codePage : codePages) {
        if (const Converter converter = OpenToUtf8(codePage)) {
            return Convert(converter.get(), bytes);
        }
    }
    // No converter at all: even bytes below 0x80 may be the second halves of
    // double-byte characters, so no byte can be read for sure.
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += Replacement;
    }
    return out;
}

// For "de_DE.X-UNKNOWN" the candidates are X-UNKNOWN, CP1252 and CP932, so a codeset that iconv
// does not know still decodes in the language's page.
std::string DecodeTitle(std::string_view bytes, std::string_view locale) {
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    // A codeset this system's iconv does not know falls back on the language's code page.
    return DecodeInFirstKnownCodePage(bytes, {CodePageForLocale(locale),
                                              std::string(CodePageForLanguage(SplitLocale(locale))),
                                              std::string(OwnCodePage)});
}

} // namespace Module1
