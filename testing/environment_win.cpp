#include "test_support/environment.h"

#include <stdlib.h>

namespace test_support {

void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

// An empty value removes the variable on Windows.
void UnsetEnvironment(const char* name) { _putenv_s(name, ""); }

}  // namespace test_support
