/*
 * Sets a test's environment variable with setenv, or unsets it for a null value.
 */
#include <cstdlib>

#include "test_environment.h"

namespace qenhtukey_test {

void SetVariable(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

}  // namespace qenhtukey_test
