/*
 * Returns the variable's bytes exactly as the process environment holds them.
 */
#include <cstdlib>

#include "environment.h"

namespace qenhtukey {

std::string EnvironmentSetting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace qenhtukey
