#include <windows.h>

#include "path_kind.h"

namespace sealtool {
namespace {

// |path| in UTF-16, read in the ANSI code page; false when it is no text of
// that code page.
bool Widen(const std::string& path, std::wstring* wide) {
  const int size = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(),
                                       static_cast<int>(path.size()), nullptr, 0);
  if (size <= 0) return false;
  wide->resize(static_cast<size_t>(size));
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(),
                             static_cast<int>(path.size()), wide->data(), size) == size;
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !Widen(path, &wide)) return PathKind::kNone;
  // Without following a reparse point: is anything there at all?
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::kNone
                                                                          : PathKind::kOther;
  }
  // Through links to what they name; a folder opens only with backup
  // semantics, and a device (NUL, CON) is no disk file.
  const HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return PathKind::kOther;
  BY_HANDLE_FILE_INFORMATION info;
  const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                       GetFileInformationByHandle(file, &info) &&
                       !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(file);
  return regular ? PathKind::kRegular : PathKind::kOther;
}

// Windows hands no program a folder as its standard input.
bool StandardInputIsFolder() { return false; }

}  // namespace sealtool
