// What the Windows files of the platform layer share: narrow paths in the
// ANSI code page, errno values for Windows' errors, owned handles and opens
// relative to a directory handle.
#ifndef SEALKIT_PLATFORM_WIN_SUPPORT_H
#define SEALKIT_PLATFORM_WIN_SUPPORT_H

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace platform {
namespace win {

// |text| in the ANSI code page as UTF-16. False, with errno EILSEQ, when a
// byte sequence is not valid there: a name read differently would name
// another file.
bool WidenAnsi(std::string_view text, std::wstring* wide);

// UTF-16 |text| in the ANSI code page (exact for what WidenAnsi gave).
std::string NarrowAnsi(std::wstring_view text);

// |text| in |code_page| as UTF-16, a byte sequence invalid there read as
// U+FFFD; empty when the text is empty or cannot be converted.
std::wstring Widen(std::string_view text, UINT code_page);

// UTF-16 |text| in |code_page|, WideCharToMultiByte's |flags| given; a
// character the code page lacks becomes its default character. Empty when
// the text is empty or cannot be converted.
std::string Narrow(std::wstring_view text, UINT code_page, DWORD flags = 0);

// The errno value for a Win32 error code, and for an NTSTATUS.
int ErrnoOf(DWORD error);
int ErrnoOfStatus(NTSTATUS status);

// Sets errno from GetLastError() and returns false, for failure paths.
bool FailWithLastError();

// A handle that closes itself.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE Release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  // Closes the handle held, keeping errno.
  void Reset(HANDLE h = INVALID_HANDLE_VALUE);

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// NtCreateFile for |name| (a single name, no separators) in the directory
// |root|, never through a reparse point at |name| itself, for synchronous
// I/O. Returns the status; |*out| receives the handle on success and
// |*created| (when given) whether the object was made.
NTSTATUS OpenRelative(HANDLE root, std::wstring_view name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options, ULONG attributes, Handle* out,
                      bool* created = nullptr);

// Renames the open file |file| (opened with DELETE access) to |name| in the
// directory |root|, replacing what has the name only when |replace|.
NTSTATUS RenameByHandle(HANDLE file, HANDLE root, std::wstring_view name, bool replace);

// Whether a reparse tag marks a link to another object (symbolic links,
// junctions): the name-surrogate bit.
inline bool IsNameSurrogate(DWORD tag) { return (tag & 0x20000000u) != 0; }

// The reparse tag of the open object |h|, 0 when it is no reparse point.
// False, with errno set, when the system cannot tell.
bool ReparseTagOf(HANDLE h, DWORD* tag);

// FILETIME and time_t.
FILETIME FileTimeOf(time_t t);
time_t TimeOfFileTime(const FILETIME& ft);

// The osfhandle of a CRT descriptor, or null with errno EBADF.
HANDLE HandleOfFd(int fd);

}  // namespace win
}  // namespace platform

#endif
