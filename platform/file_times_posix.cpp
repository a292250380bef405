#include <fcntl.h>
#include <sys/stat.h>

#include "local_time.h"
#include "platform/file_times.h"

namespace platform {

bool ToLocalTime(time_t t, LocalTime* local) {
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return false;
  local->year = tm.tm_year + 1900;
  local->month = tm.tm_mon + 1;
  local->day = tm.tm_mday;
  local->hour = tm.tm_hour;
  local->minute = tm.tm_min;
  // tm_sec may be 60 on a leap second.
  local->second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  return true;
}

bool FromLocalTime(const LocalTime& local, time_t* t) {
  struct tm tm {};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;  // the zone's rules for that date decide
  const time_t result = mktime(&tm);
  // (time_t)-1 is also 23:59:59 on 31 December 1969, which no DOS date names.
  if (result == static_cast<time_t>(-1)) return false;
  *t = result;
  return true;
}

uint32_t FileDosDateTime(const char* path) {
  struct stat st {};
  if (stat(path, &st) != 0) return 0;
  return LocalDosDateTime(st.st_mtime);
}

bool SetModificationTime(int fd, time_t t) {
  struct timespec times[2]{};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  return futimens(fd, times) == 0;
}

bool SetCreationTime(int, time_t) { return true; }

}  // namespace platform
