// Runs a test in US Eastern time, a zone with daylight saving, where the
// system lets a program choose its zone: a local time read as UTC, or
// without the daylight-saving rule, is off by hours and shows.
#ifndef SEALKIT_TESTING_TEST_SUPPORT_EASTERN_TIME_H
#define SEALKIT_TESTING_TEST_SUPPORT_EASTERN_TIME_H

#include <string>

namespace test_support {

// Puts the process in Eastern time (POSIX systems: TZ), or checks that it
// is there already (Windows takes its zone from the system, under wine from
// the TZ the process started with). False, with |why| set, when it is not.
bool EnterEasternTime(std::string* why);

// Gives the process back the zone it had before EnterEasternTime.
void LeaveEasternTime();

}  // namespace test_support

#endif
