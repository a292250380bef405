/*
 * Saves any LC_ALL value before setting |name|; the destructor puts that value back, or unsets
 * LC_ALL when none was set before.
 */
#include <cstdlib>

#include "test_support/environment.h"
#include "test_support/scoped_locale.h"

namespace test_support {

ScopedLocale::ScopedLocale(const char* name) {
  if (const char* old = std::getenv("LC_ALL")) {
    had_ = true;
    old_ = old;
  }
  SetEnvironment("LC_ALL", name);
}

ScopedLocale::~ScopedLocale() {
  if (had_) {
    SetEnvironment("LC_ALL", old_.c_str());
  } else {
    UnsetEnvironment("LC_ALL");
  }
}

}  // namespace test_support
