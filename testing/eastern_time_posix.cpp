#include "test_support/eastern_time.h"

#include <stdlib.h>
#include <time.h>

#include <string>

namespace test_support {
namespace {

bool g_had_tz = false;
std::string g_saved_tz;

}  // namespace

// Written as a POSIX rule, so that no zone database is needed.
bool EnterEasternTime(std::string*) {
  const char* old = getenv("TZ");
  g_had_tz = old != nullptr;
  if (old) g_saved_tz = old;
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  return true;
}

void LeaveEasternTime() {
  if (g_had_tz) {
    setenv("TZ", g_saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace test_support
