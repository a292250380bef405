#include <cstdlib>

#include "test_support/scoped_locale.h"

namespace test_support {

ScopedLocale::ScopedLocale(const char* name) {
  if (const char* old = std::getenv("LC_ALL")) {
    had_ = true;
    old_ = old;
  }
  setenv("LC_ALL", name, 1);
}

ScopedLocale::~ScopedLocale() {
  if (had_) {
    setenv("LC_ALL", old_.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace test_support
