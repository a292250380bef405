// Conversion between the user's narrow code set and UTF-8.
//
// Windows has a "system ANSI code page"; on POSIX systems its counterpart is
// the code set of the user's locale as the environment names it (LC_ALL,
// LC_CTYPE, LANG). A plain-ASCII locale (C or POSIX) is taken as UTF-8, since
// ASCII could not hold most names and every current Linux desktop is UTF-8.
// On Windows the narrow code set is the ANSI code page itself (GetACP), and
// the conversions are MultiByteToWideChar and WideCharToMultiByte.
#ifndef SEALKIT_PLATFORM_CODEPAGE_H
#define SEALKIT_PLATFORM_CODEPAGE_H

#include <string>
#include <string_view>

namespace platform {

// The iconv name of the user's narrow code set, e.g. "UTF-8" or "GB18030".
// Read from the environment on every call, without touching the process's
// global locale, so hosts that switch locales at run time see the change.
// On Windows the ANSI code page, fixed for the life of the process: "CP"
// and its number ("CP936" for GBK, "CP1252"), "GB18030" for 54936 and
// "UTF-8" for 65001.
std::string NarrowCodeSet();

// Converts `text` from the user's code set to UTF-8. Bytes that are not valid
// in the source become U+FFFD, as MultiByteToWideChar does.
std::string NarrowToUtf8(std::string_view text);

// Converts UTF-8 `text` to the user's code set. A character the code set
// cannot represent becomes '?', never a look-alike (on Windows no best-fit
// mapping, WC_NO_BEST_FIT_CHARS); an invalid UTF-8 sequence is read as
// U+FFFD first, as MultiByteToWideChar does, and so becomes '?' too unless
// the code set is UTF-8 itself.
std::string Utf8ToNarrow(std::string_view text);

// Utf8ToNarrow, stopping as soon as the result holds more than |limit|
// bytes: for a caller that keeps only results up to |limit|, whose answer
// is then the same as with the whole conversion (a result only grows), at
// the cost of only what it keeps.
std::string Utf8ToNarrowUpTo(std::string_view text, size_t limit);

}  // namespace platform

#endif
