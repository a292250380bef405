#include "platform/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {
namespace {

constexpr int kDosEpochYear = 1980;
constexpr int kDosLastYear = kDosEpochYear + 127;  // 7 bits of years

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

uint32_t LocalDosDateTime(time_t t) {
  struct tm local {};
  if (!localtime_r(&t, &local)) return 0;
  const int year = local.tm_year + 1900;
  if (year < kDosEpochYear || year > kDosLastYear) return 0;
  const uint32_t date =
      static_cast<uint32_t>((year - kDosEpochYear) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  // tm_sec may be 60 on a leap second; the 5-bit field holds up to 29.
  const int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
  const uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | sec / 2);
  return date << 16 | time;
}

uint32_t FileDosDateTime(const char* path) {
  struct stat st {};
  if (stat(path, &st) != 0) return 0;
  return LocalDosDateTime(st.st_mtime);
}

bool DosDateTimeToTime(uint32_t dos, time_t* out) {
  const uint32_t date = dos >> 16;
  const uint32_t time = dos & 0xFFFF;
  const int year = static_cast<int>(date >> 9) + kDosEpochYear;
  const int month = static_cast<int>((date >> 5) & 0x0F);
  const int day = static_cast<int>(date & 0x1F);
  const int hour = static_cast<int>(time >> 11);
  const int minute = static_cast<int>((time >> 5) & 0x3F);
  const int seconds = static_cast<int>(time & 0x1F) * 2;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || seconds > 59) {
    return false;
  }
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = seconds;
  // The zone's rules for the date itself decide daylight saving, as Info-ZIP
  // and Python do. Windows' LocalFileTimeToFileTime would apply the offset in
  // force now instead, which moves a summer date by an hour when read in
  // winter; that is not worth copying.
  local.tm_isdst = -1;
  const time_t t = mktime(&local);
  // (time_t)-1 is also 23:59:59 on 31 December 1969, which no DOS date names.
  if (t == static_cast<time_t>(-1)) return false;
  *out = t;
  return true;
}

bool SetModificationTime(int fd, time_t t) {
  struct timespec times[2]{};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  return futimens(fd, times) == 0;
}

}  // namespace platform
