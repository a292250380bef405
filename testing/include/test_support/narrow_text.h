// UTF-8 text in the narrow code set the process uses now, converted by the
// system (glibc's iconv, Windows' WideCharToMultiByte) and not by the code
// under test: for records that must hold a name in the user's code set,
// whatever that is on the system the test runs on.
#ifndef SEALKIT_TESTING_TEST_SUPPORT_NARROW_TEXT_H
#define SEALKIT_TESTING_TEST_SUPPORT_NARROW_TEXT_H

#include <string>

namespace test_support {

// |utf8| in the narrow code set: on POSIX systems that of the locale that
// LC_ALL, LC_CTYPE or LANG names (a plain C or POSIX locale reads as UTF-8,
// as ScopedLocale's do), on Windows the ANSI code page. Throws
// std::runtime_error when the code set cannot hold the text.
std::string NarrowFromUtf8(const std::string& utf8);

}  // namespace test_support

#endif
