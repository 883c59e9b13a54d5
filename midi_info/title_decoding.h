#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Module1 {

// The code page a title that is not UTF-8 is read in, for a locale name such as
// "ja_JP.UTF-8", "de_DE.ISO-8859-1", "C" or "" (none): a legacy codeset named in the
// locale as it is; otherwise the ANSI code page usual for the locale's language (CP1252
// for most); CP932 for C, POSIX or no locale.
std::string CodePageForLocale(std::string_view locale);

// The locale that governs character types: LC_ALL, else LC_CTYPE, else LANG; empty
// when none is set.
std::string LocaleFromEnvironment();

bool IsValidUtf8(std::string_view bytes);

// Title bytes as UTF-8: valid UTF-8 as it is, anything else read in the locale's code
// page, each byte that the code page cannot decode giving U+FFFD. Zero bytes are kept.
std::string DecodeTitle(std::string_view bytes, std::string_view locale);

// Bytes read in the first of `codePages` this system's iconv knows. When it knows
// none, every byte gives U+FFFD.
std::string DecodeInFirstKnownCodePage(std::string_view bytes,
                                       const std::vector<std::string>& codePages);

} // namespace Module1
