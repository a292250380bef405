#include "test_support/eastern_time.h"

#include <windows.h>

#include <string>

namespace test_support {

bool EnterEasternTime(std::string* why) {
  TIME_ZONE_INFORMATION zone{};
  const DWORD kind = GetTimeZoneInformation(&zone);
  // Five hours behind UTC, one hour less in summer, from the second Sunday
  // of March to the first Sunday of November.
  const bool eastern = kind != TIME_ZONE_ID_INVALID && zone.Bias == 300 &&
                       zone.DaylightBias == -60 && zone.DaylightDate.wMonth == 3 &&
                       zone.DaylightDate.wDay == 2 && zone.StandardDate.wMonth == 11 &&
                       zone.StandardDate.wDay == 1;
  if (!eastern) {
    *why =
        "the system's time zone is not US Eastern time (under wine, start with "
        "TZ=America/New_York)";
  }
  return eastern;
}

void LeaveEasternTime() {}

}  // namespace test_support
