/*
 * Passes straight to setenv, overwriting any value, and to unsetenv.
 */
#include "test_support/environment.h"

#include <stdlib.h>

namespace test_support {

void SetEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

void UnsetEnvironment(const char* name) { unsetenv(name); }

}  // namespace test_support
