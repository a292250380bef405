#include "platform/file_times.h"

#include "local_time.h"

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
  LocalTime local;
  if (!ToLocalTime(t, &local)) return 0;
  if (local.year < kDosEpochYear || local.year > kDosLastYear) return 0;
  const uint32_t date =
      static_cast<uint32_t>((local.year - kDosEpochYear) << 9 | local.month << 5 | local.day);
  const uint32_t time =
      static_cast<uint32_t>(local.hour << 11 | local.minute << 5 | local.second / 2);
  return date << 16 | time;
}

bool DosDateTimeToTime(uint32_t dos, time_t* out) {
  const uint32_t date = dos >> 16;
  const uint32_t time = dos & 0xFFFF;
  LocalTime local;
  local.year = static_cast<int>(date >> 9) + kDosEpochYear;
  local.month = static_cast<int>((date >> 5) & 0x0F);
  local.day = static_cast<int>(date & 0x1F);
  local.hour = static_cast<int>(time >> 11);
  local.minute = static_cast<int>((time >> 5) & 0x3F);
  local.second = static_cast<int>(time & 0x1F) * 2;
  if (local.month < 1 || local.month > 12 || local.day < 1 ||
      local.day > DaysInMonth(local.year, local.month) || local.hour > 23 || local.minute > 59 ||
      local.second > 59) {
    return false;
  }
  // The zone's rules for the date itself decide daylight saving, as Info-ZIP
  // and Python do. Windows' LocalFileTimeToFileTime would apply the offset in
  // force now instead, which moves a summer date by an hour when read in
  // winter; that is not worth copying.
  return FromLocalTime(local, out);
}

}  // namespace platform
