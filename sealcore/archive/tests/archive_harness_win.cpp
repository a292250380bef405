/*
 * Windows versions of the archive test harness helpers. CaptureStdout points descriptor 1 at a
 * self-deleting temporary file while the call runs, then reads back what was written. EntriesView
 * and PeerCheck judge an archive with ReadZip, because no outside tool is used here. The file-time
 * helpers read and set a file's write time through a handle and convert between FILETIME ticks and
 * time_t seconds. Child limits need a separate process, so they only record a failure here.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>

#include "archive_harness.h"
#include "zip_reader.h"

namespace archive_test {
namespace {

constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;  // 100 ns since 1601
constexpr int64_t kFileTimeTicksPerSecond = 10000000;

// std::filesystem converts the narrow path to the wide form that the W calls take.
std::wstring Wide(const std::string& path) { return std::filesystem::path(path).wstring(); }

time_t TimeOf(const FILETIME& ft) {
  // Joins the two 32-bit halves into one count of 100 ns ticks.
  const int64_t ticks = static_cast<int64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
  // Moves the origin to 1970 and truncates to whole seconds: the epoch tick count plus 25000000
  // ticks gives 2.
  return static_cast<time_t>((ticks - kUnixEpochAsFileTime) / kFileTimeTicksPerSecond);
}

FILETIME FileTimeOf(time_t t) {
  const int64_t ticks = static_cast<int64_t>(t) * kFileTimeTicksPerSecond + kUnixEpochAsFileTime;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// A file's times through a handle (as the C library's stat reads them in
// local time through TZ, which under wine holds a zone name it cannot read).
HANDLE OpenForTimes(const std::string& path, DWORD access) {
  // OPEN_EXISTING never creates a file. The three share flags let the open succeed while others
  // hold the file. FILE_FLAG_BACKUP_SEMANTICS also lets directories be opened.
  return CreateFileW(Wide(path).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::string CaptureStdout(const std::function<int()>& call, ChildLimits limits) {
  // Either limit set means the test cannot run as asked, so it fails at once and returns empty
  // output.
  if (limits.max_file_size != 0 || limits.max_seconds != 0) {
    ADD_FAILURE() << "limits need a child process, which only POSIX systems give";
    return {};
  }
  wchar_t folder[MAX_PATH];
  wchar_t name[MAX_PATH];
  // With a unique value of 0, GetTempFileNameW creates the file itself, which is why _wopen below
  // needs no _O_CREAT.
  if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"out", 0, name) == 0) {
    ADD_FAILURE() << "no temporary file for the output";
    return {};
  }
  // _O_TEMPORARY deletes the file when its last descriptor closes, so no capture file outlives the
  // call.
  const int file = _wopen(name, _O_RDWR | _O_BINARY | _O_TRUNC | _O_TEMPORARY);
  if (file < 0) {
    ADD_FAILURE() << "cannot open a temporary file for the output";
    return {};
  }
  // Flushes output buffered earlier, so it reaches the real stdout and not the capture.
  std::fflush(stdout);
  const int saved = _dup(1);
  _dup2(file, 1);
  const int result = call();
  // Flushes again before restoring, or buffered output from the call would land on the console.
  std::fflush(stdout);
  _dup2(saved, 1);
  _close(saved);
  std::string out;
  // The shared file position sits at the end after the call's writes, so it must go back to the
  // start before reading.
  _lseeki64(file, 0, SEEK_SET);
  char buf[4096];
  for (int n; (n = _read(file, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  _close(file);
  // Checked only after stdout is restored, so the failure message is not swallowed by the capture.
  EXPECT_EQ(result, 0) << "the call returned non-zero";
  return out;
}

// Bypasses stdio buffering. It returns true only when every byte was written in one call.
bool WriteToStdoutDescriptor(const std::string& text) {
  return _write(1, text.data(), static_cast<unsigned>(text.size())) ==
         static_cast<int>(text.size());
}

std::string EntriesView(const std::string& archive, const std::string& source) {
  ZipArchive read;
  std::string why;
  if (!ReadZip(archive, &read, &why)) {
    ADD_FAILURE() << why;
    return {};
  }
  // An empty source skips both the date check and the data check.
  if (source.empty()) return EntriesLines(read, false, {}, {});
  return EntriesLines(read, true, LocalDateTime(Mtime(source)), ReadFile(source));
}

int PeerCheck(const std::string& archive) {
  ZipArchive read;
  std::string why;
  if (!ReadZip(archive, &read, &why)) {
    ADD_FAILURE() << why;
    return 1;
  }
  for (const ZipEntry& entry : read.entries) {
    // Stops at the first damaged entry and returns 1, as it does when the archive cannot be read.
    if (!entry.sound) {
      ADD_FAILURE() << archive << ": entry " << entry.name << " is damaged";
      return 1;
    }
  }
  return 0;
}

time_t Mtime(const std::string& path) {
  const HANDLE file = OpenForTimes(path, FILE_READ_ATTRIBUTES);
  FILETIME written{};
  // Short-circuit evaluation keeps GetFileTime off an invalid handle.
  const bool read = file != INVALID_HANDLE_VALUE && GetFileTime(file, nullptr, nullptr, &written);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  EXPECT_TRUE(read) << path;
  return read ? TimeOf(written) : 0;
}

void SetMtime(const std::string& path, time_t t) {
  const HANDLE file = OpenForTimes(path, FILE_WRITE_ATTRIBUTES);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  const FILETIME ft = FileTimeOf(t);
  // The null creation and access times are left unchanged; only the write time is set.
  const bool set = SetFileTime(file, nullptr, nullptr, &ft);
  // Closed before the assertion so a failed set does not leak the handle.
  CloseHandle(file);
  ASSERT_TRUE(set) << path;
}

std::vector<int> LocalDateTime(time_t t) {
  const FILETIME ft = FileTimeOf(t);
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  // A null zone means the current one. Any failure yields an empty vector.
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return {};
  }
  return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

}  // namespace archive_test
