// Runs a test in US Eastern time, a zone with daylight saving, where the
// system lets a program choose its zone.
#ifndef SEALKIT_PLATFORM_TESTS_EASTERN_TIME_H
#define SEALKIT_PLATFORM_TESTS_EASTERN_TIME_H

#include <string>

namespace platform_test {

// Puts the process in Eastern time (POSIX systems: TZ), or checks that it
// is there already (Windows takes its zone from the system, under wine from
// the TZ the process started with). False, with |why| set, when it is not.
bool EnterEasternTime(std::string* why);

// Gives the process back the zone it had before EnterEasternTime.
void LeaveEasternTime();

}  // namespace platform_test

#endif
