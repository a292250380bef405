// Sets LC_ALL for the length of a test; the converters read the environment
// on every call.
#ifndef SEALKIT_TESTING_TEST_SUPPORT_SCOPED_LOCALE_H
#define SEALKIT_TESTING_TEST_SUPPORT_SCOPED_LOCALE_H

#include <cstdlib>
#include <string>

#include "test_support/environment.h"

namespace test_support {

class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) {
    if (const char* old = std::getenv("LC_ALL")) {
      had_ = true;
      old_ = old;
    }
    SetEnvironment("LC_ALL", name);
  }
  ~ScopedLocale() {
    if (had_) {
      SetEnvironment("LC_ALL", old_.c_str());
    } else {
      UnsetEnvironment("LC_ALL");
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
