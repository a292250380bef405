// Sets LC_ALL for the length of a test; the converters read the environment
// on every call.
#ifndef SEALKIT_TESTING_TEST_SUPPORT_SCOPED_LOCALE_H
#define SEALKIT_TESTING_TEST_SUPPORT_SCOPED_LOCALE_H

#include <cstdlib>
#include <string>

namespace test_support {

class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) {
    if (const char* old = std::getenv("LC_ALL")) {
      had_ = true;
      old_ = old;
    }
    setenv("LC_ALL", name, 1);
  }
  ~ScopedLocale() {
    if (had_) {
      setenv("LC_ALL", old_.c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace test_support

#endif
