// Local wall-clock time as the system's time zone rules give it, the part of
// the DOS date conversions that differs between systems.
#ifndef SEALKIT_PLATFORM_LOCAL_TIME_H
#define SEALKIT_PLATFORM_LOCAL_TIME_H

#include <ctime>

namespace platform {

struct LocalTime {
  int year = 0;    // e.g. 2021
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59 (a leap second reads as 59)
};

// The local time of the moment |t|; false when the system cannot say.
bool ToLocalTime(time_t t, LocalTime* local);

// The moment that |local| (fields in range) names, with daylight saving as
// the zone's rules decide it for that date; false when the system cannot
// represent it.
bool FromLocalTime(const LocalTime& local, time_t* t);

}  // namespace platform

#endif
