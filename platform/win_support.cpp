/*
 * Helpers for the Windows side of the platform layer. They convert text between code pages and
 * UTF-16, and map Win32 error codes and NT statuses to errno values. They also own and close
 * handles, open or rename files relative to a directory handle through the native API, and convert
 * between FILETIME and time_t. ErrnoOfStatus consults its own status table first and then falls
 * back through RtlNtStatusToDosError into ErrnoOf. FailWithLastError lets a caller set errno from
 * GetLastError and return false in one statement.
 */
#include "win_support.h"

#include <io.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace win {
namespace {

// One row of the Win32-error-to-errno table searched by ErrnoOf.
struct ErrorErrno {
  DWORD error;
  int errno_value;
};

// Where the C library's own table (_dosmaperr) differs: a file held open
// without sharing is busy, not forbidden, and a bad name is invalid.
constexpr ErrorErrno kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_DELETE_PENDING, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_CANT_ACCESS_FILE, EACCES},
    {ERROR_NETWORK_ACCESS_DENIED, EACCES},
    {ERROR_PRIVILEGE_NOT_HELD, EPERM},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_SHARING_VIOLATION, EBUSY},
    {ERROR_LOCK_VIOLATION, EBUSY},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_NOT_SUPPORTED, ENOTSUP},
    {ERROR_INVALID_FUNCTION, ENOTSUP},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_INVALID_NAME, EINVAL},
    {ERROR_NEGATIVE_SEEK, EINVAL},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_NO_UNICODE_TRANSLATION, EILSEQ},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
};

// One row of the NT-status-to-errno table searched by ErrnoOfStatus.
struct StatusErrno {
  NTSTATUS status;
  int errno_value;
};

// Statuses whose Win32 error would say less than they do.
constexpr StatusErrno kStatuses[] = {
    {static_cast<NTSTATUS>(0xC00000BA), EISDIR},   // STATUS_FILE_IS_A_DIRECTORY
    {static_cast<NTSTATUS>(0xC0000103), ENOTDIR},  // STATUS_NOT_A_DIRECTORY
    {static_cast<NTSTATUS>(0xC0000035), EEXIST},   // STATUS_OBJECT_NAME_COLLISION
    {static_cast<NTSTATUS>(0xC0000056), ENOENT},   // STATUS_DELETE_PENDING
    {static_cast<NTSTATUS>(0xC0000043), EBUSY},    // STATUS_SHARING_VIOLATION
    {static_cast<NTSTATUS>(0xC0000033), EINVAL},   // STATUS_OBJECT_NAME_INVALID
    {static_cast<NTSTATUS>(0x8000002D), ELOOP},    // STATUS_STOPPED_ON_SYMLINK
};

// FILETIME counts 100-nanosecond steps from 1601; time_t seconds from 1970.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kEpochDifference = 11644473600;  // seconds from 1601 to 1970

}  // namespace

// Converts ANSI-code-page text to UTF-16 with two calls: the first measures the output length, the
// second fills the string. MB_ERR_INVALID_CHARS makes bytes that are invalid in the ANSI page fail
// with EILSEQ instead of turning into replacement characters. Empty input gives an empty string
// and true.
bool WidenAnsi(std::string_view text, std::wstring* wide) {
  wide->clear();
  if (text.empty()) return true;
  // The converter takes an int length, so longer text is refused up front.
  if (text.size() > static_cast<size_t>(INT32_MAX)) {
    errno = ENAMETOOLONG;
    return false;
  }
  const int in = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), in, nullptr, 0);
  if (n <= 0) {
    errno = EILSEQ;
    return false;
  }
  wide->resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), in, wide->data(), n);
  return true;
}

std::string NarrowAnsi(std::wstring_view text) { return Narrow(text, CP_ACP); }

// Unlike WidenAnsi, this passes no error flag and reports no error. Empty input, too-long input
// and a failed measure all return an empty string, so callers cannot tell them apart.
std::wstring Widen(std::string_view text, UINT code_page) {
  if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX)) return {};
  const int in = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(code_page, 0, text.data(), in, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), in, wide.data(), n);
  return wide;
}

// Mirrors Widen: it measures the output first, then converts into a string of that size, and
// returns empty on any failure.
std::string Narrow(std::wstring_view text, UINT code_page, DWORD flags) {
  if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX)) return {};
  const int in = static_cast<int>(text.size());
  const int n =
      WideCharToMultiByte(code_page, flags, text.data(), in, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, flags, text.data(), in, narrow.data(), n, nullptr, nullptr);
  return narrow;
}

// Searches linearly and the first matching row wins. Any code missing from the table maps to EIO.
int ErrnoOf(DWORD error) {
  for (const ErrorErrno& e : kErrors) {
    if (e.error == error) return e.errno_value;
  }
  return EIO;
}

// The status table is checked first because going through the Win32 code would blur some
// distinctions, such as a directory opened as a file. Unknown statuses still map, via their Win32
// error, to EIO at worst.
int ErrnoOfStatus(NTSTATUS status) {
  for (const StatusErrno& s : kStatuses) {
    if (s.status == status) return s.errno_value;
  }
  return ErrnoOf(RtlNtStatusToDosError(status));
}

bool FailWithLastError() {
  errno = ErrnoOf(GetLastError());
  return false;
}

// Closes any handle already held before taking the new one. errno is saved around CloseHandle so
// that cleanup after a failed call keeps the failure's errno.
void Handle::Reset(HANDLE h) {
  if (valid()) {
    const int saved = errno;
    CloseHandle(h_);
    errno = saved;
  }
  h_ = h;
}

// Opens or creates |name| relative to |root| and returns the raw NTSTATUS for ErrnoOfStatus.
// SYNCHRONIZE and FILE_SYNCHRONOUS_IO_NONALERT are added together so that I/O on the handle is
// synchronous. FILE_OPEN_REPARSE_POINT opens a link itself rather than what it points to. |out|
// changes only on success, and |created| is optional.
NTSTATUS OpenRelative(HANDLE root, std::wstring_view name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options, ULONG attributes, Handle* out,
                      bool* created) {
  UNICODE_STRING object_name;
  object_name.Buffer = const_cast<PWSTR>(name.data());
  // UNICODE_STRING lengths count bytes, not characters, and need no terminator: a 5-character name
  // gives Length 10.
  object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  object_name.MaximumLength = object_name.Length;
  OBJECT_ATTRIBUTES object;
  // Names compare without case, as Win32 opens them.
  InitializeObjectAttributes(&object, &object_name, OBJ_CASE_INSENSITIVE, root, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  const NTSTATUS status =
      NtCreateFile(&h, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share, disposition,
                   options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (NT_SUCCESS(status)) {
    out->Reset(h);
    // io.Information tells a new file (FILE_CREATED) apart from an existing one that was opened.
    if (created) *created = io.Information == FILE_CREATED;
  }
  return status;
}

// Renames an open file to |name|, taken relative to |root| when root is non-null. The rename
// information is built in a byte buffer holding the fixed part, the name, and one extra wide
// character.
NTSTATUS RenameByHandle(HANDLE file, HANDLE root, std::wstring_view name, bool replace) {
  // FILE_RENAME_INFORMATION: the name follows the fixed part.
  struct RenameHeader {
    BOOLEAN replace_if_exists;
    HANDLE root_directory;
    ULONG file_name_length;
  };
  const size_t name_bytes = name.size() * sizeof(wchar_t);
  const size_t offset = offsetof(FILE_RENAME_INFO, FileName);
  // The vector is zero-filled, so the extra wide character after the name ends up as a null
  // terminator.
  std::vector<unsigned char> buffer(offset + name_bytes + sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = root;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(buffer.data() + offset, name.data(), name_bytes);
  IO_STATUS_BLOCK io{};
  constexpr auto kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
  return NtSetInformationFile(file, &io, info, static_cast<ULONG>(buffer.size()),
                              kFileRenameInformation);
}

// Sets *tag to 0 when the file is not a reparse point, so 0 means a plain file or directory.
bool ReparseTagOf(HANDLE h, DWORD* tag) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info)) {
    return FailWithLastError();
  }
  *tag = (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? info.ReparseTag : 0;
  return true;
}

// Shifts the seconds to the 1601 epoch before scaling to 100-nanosecond ticks. For example, t = 0
// gives 11644473600 × 10000000 = 116444736000000000 ticks, split into two 32-bit halves.
FILETIME FileTimeOf(time_t t) {
  const uint64_t ticks =
      static_cast<uint64_t>((static_cast<int64_t>(t) + kEpochDifference) * kTicksPerSecond);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// Joins the two halves, then divides before subtracting the epoch difference; the division drops
// any part of a second.
time_t TimeOfFileTime(const FILETIME& ft) {
  const uint64_t ticks = static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
  return static_cast<time_t>(static_cast<int64_t>(ticks / kTicksPerSecond) - kEpochDifference);
}

// Returns null with EBADF when the descriptor has no OS handle. -1 marks an invalid descriptor,
// and -2 is what the C runtime returns for a standard descriptor with no stream behind it.
HANDLE HandleOfFd(int fd) {
  const intptr_t h = _get_osfhandle(fd);
  if (h == -1 || h == -2) {
    errno = EBADF;
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(h);
}

}  // namespace win
}  // namespace platform
