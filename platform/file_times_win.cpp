#include <windows.h>

#include <cerrno>

#include "local_time.h"
#include "platform/file_times.h"
#include "win_support.h"

namespace platform {
namespace {

// SYSTEMTIME's range is 1601 to 30827; time_t before 1601 has no FILETIME.
bool SystemTimeOf(time_t t, SYSTEMTIME* st) {
  if (t < -11644473600LL) return false;
  const FILETIME ft = win::FileTimeOf(t);
  return FileTimeToSystemTime(&ft, st) != 0;
}

}  // namespace

// The zone the system is set to, its daylight saving rule applied to the
// date's own year (the Ex forms that know past rules are missing from wine).
bool ToLocalTime(time_t t, LocalTime* local) {
  SYSTEMTIME utc{};
  SYSTEMTIME st{};
  if (!SystemTimeOf(t, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &st)) {
    return false;
  }
  local->year = st.wYear;
  local->month = st.wMonth;
  local->day = st.wDay;
  local->hour = st.wHour;
  local->minute = st.wMinute;
  local->second = st.wSecond;
  return true;
}

bool FromLocalTime(const LocalTime& local, time_t* t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(local.year);
  st.wMonth = static_cast<WORD>(local.month);
  st.wDay = static_cast<WORD>(local.day);
  st.wHour = static_cast<WORD>(local.hour);
  st.wMinute = static_cast<WORD>(local.minute);
  st.wSecond = static_cast<WORD>(local.second);
  SYSTEMTIME utc{};
  FILETIME ft{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &st, &utc) || !SystemTimeToFileTime(&utc, &ft)) {
    return false;
  }
  *t = win::TimeOfFileTime(ft);
  return true;
}

uint32_t FileDosDateTime(const char* path) {
  std::wstring wide;
  if (!path || !win::WidenAnsi(path, &wide) || wide.empty()) return 0;
  // Through links to the file, as stat() goes; a folder opens only with
  // backup semantics.
  win::Handle file(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  FILETIME written{};
  if (!file.valid() || !GetFileTime(file.get(), nullptr, nullptr, &written)) return 0;
  return LocalDosDateTime(win::TimeOfFileTime(written));
}

bool SetModificationTime(int fd, time_t t) {
  const HANDLE h = win::HandleOfFd(fd);
  if (!h) return false;
  const FILETIME ft = win::FileTimeOf(t);
  return SetFileTime(h, nullptr, nullptr, &ft) != 0 || win::FailWithLastError();
}

bool SetCreationTime(int fd, time_t t) {
  const HANDLE h = win::HandleOfFd(fd);
  if (!h) return false;
  const FILETIME ft = win::FileTimeOf(t);
  return SetFileTime(h, &ft, nullptr, nullptr) != 0 || win::FailWithLastError();
}

}  // namespace platform
