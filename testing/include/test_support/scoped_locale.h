// Sets the narrow code set of the text converters for the length of a test.
//
// On POSIX systems that is LC_ALL, which the converters read on every call,
// so the guard sets it and puts the old value back. Windows has no such
// switch: the narrow code set is the ANSI code page, fixed for the life of a
// process (under wine chosen by the locale wine starts in, so that
// LC_ALL=zh_CN.UTF-8 in a test's environment gives code page 936). There the
// guard changes nothing and throws std::runtime_error, naming the code page
// wanted, when the process's code page is not one that |name|'s code set
// allows: a test started in the wrong code page fails and says why rather
// than passing or failing by chance. GB18030 allows 936 as well as 54936, as
// the tests' texts keep to its two-byte part, which is GBK. A UTF-8 locale
// ("C.UTF-8") allows every code page: wine offers no UTF-8 ANSI code page,
// and ASCII, the text of the tests that ask for it only to fix their
// conversions, is the same in all of them; a test whose text needs UTF-8 as
// the narrow code set belongs in a *_posix_test.cpp file.
#ifndef SEALKIT_TESTING_TEST_SUPPORT_SCOPED_LOCALE_H
#define SEALKIT_TESTING_TEST_SUPPORT_SCOPED_LOCALE_H

#include <string>

namespace test_support {

class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace test_support

#endif
