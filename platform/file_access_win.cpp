#include <windows.h>
#include <winternl.h>
// Declared after windows.h, which they need.
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <ntsecapi.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_access.h"
#include "win_support.h"

namespace platform {
namespace {

using win::Handle;

// A level of the walk: enough to open below it and to see what it is.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
// No delete sharing: while the walk holds a level, no one can rename or
// remove it, nor any folder above it.
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A new file of ours: written, renamed and removed by its handle, its times,
// attributes and DACL set through it.
constexpr ACCESS_MASK kNewFileAccess = GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC;
// The attributes a replacement takes from its target; the rest are the
// file system's (compression, encryption) or the content's (read-only is
// refused, and archive is set for new content anyway).
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

constexpr NTSTATUS kStatusObjectNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kStatusStoppedOnSymlink = static_cast<NTSTATUS>(0x8000002D);

constexpr wchar_t kTempPrefix[] = L".sealkit-";
constexpr int kTempAttempts = 100;

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

size_t FindSeparator(std::wstring_view path, size_t start) {
  for (size_t i = start; i < path.size(); ++i) {
    if (IsSeparator(path[i])) return i;
  }
  return std::wstring_view::npos;
}

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }

bool EqualsUpper(std::wstring_view text, std::wstring_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (UpperAscii(text[i]) != upper[i]) return false;
  }
  return true;
}

// Names that Win32 takes for devices in every folder, whatever follows a
// dot: a file under such a name could be made below the Win32 layer but
// not opened through it again.
bool IsDeviceName(std::wstring_view part) {
  std::wstring_view stem = part.substr(0, part.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  for (const wchar_t* name : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (EqualsUpper(stem, name)) return true;
  }
  return stem.size() == 4 &&
         (EqualsUpper(stem.substr(0, 3), L"COM") || EqualsUpper(stem.substr(0, 3), L"LPT")) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

// A part that Windows names can hold. ":" would reach an alternate data
// stream; a trailing dot or space is dropped by Win32, so the name made
// would differ from every name that opens it.
bool IsValidPart(std::wstring_view part) {
  for (const wchar_t c : part) {
    if (c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' ||
        c == L'*') {
      return false;
    }
  }
  if (part.empty() || part.back() == L'.' || part.back() == L' ') return false;
  return !IsDeviceName(part);
}

bool FailWithStatus(NTSTATUS status) {
  errno = win::ErrnoOfStatus(status);
  return false;
}

// Checks every part of |path| before anything is made: a name Windows
// cannot hold fails with EINVAL. Empty, "." and ".." parts are the walk's
// own matter.
bool CheckParts(std::wstring_view path) {
  size_t start = 0;
  for (;;) {
    const size_t slash = FindSeparator(path, start);
    const std::wstring_view part = path.substr(
        start, slash == std::wstring_view::npos ? std::wstring_view::npos : slash - start);
    if (!part.empty() && part != L"." && part != L".." && !IsValidPart(part)) {
      errno = EINVAL;
      return false;
    }
    if (slash == std::wstring_view::npos) return true;
    start = slash + 1;
  }
}

// Opens the folder |part| below |dir| (making it when |make|), never through
// a link.
NTSTATUS OpenFolder(HANDLE dir, std::wstring_view part, bool make, Handle* out) {
  const NTSTATUS status =
      win::OpenRelative(dir, part, kFolderAccess, kFolderShare, make ? FILE_OPEN_IF : FILE_OPEN,
                        FILE_DIRECTORY_FILE, FILE_ATTRIBUTE_NORMAL, out);
  if (!NT_SUCCESS(status)) return status;
  DWORD tag = 0;
  if (!win::ReparseTagOf(out->get(), &tag) || win::IsNameSurrogate(tag)) {
    out->Reset();
    return kStatusStoppedOnSymlink;
  }
  return status;
}

// Walks every directory part of |path| (all but the text after the last
// separator) from the current directory into |dir|, creating missing ones
// when asked. Leaves in |*leaf_start| the offset of the last part.
//
// The same chain walk as on POSIX systems: each level is created in turn
// and its failure ignored, until a level has no parent to be made in; that
// level is reported and the walk gives up. A parent that cannot be entered
// counts as missing, whether it is absent, a file or a link.
bool WalkDirectories(std::wstring_view path, bool make_directories, std::string* failed_directory,
                     Handle* dir, size_t* leaf_start) {
  if (!CheckParts(path)) return false;
  // The current directory itself is taken as it is, links included, as the
  // POSIX walk takes it.
  dir->Reset(CreateFileW(L".", kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!dir->valid()) return win::FailWithLastError();
  bool parent_missing = false;
  size_t start = 0;
  for (size_t slash; (slash = FindSeparator(path, start)) != std::wstring_view::npos;
       start = slash + 1) {
    const std::wstring_view part = path.substr(start, slash - start);
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      errno = EPERM;
      return false;
    }
    if (parent_missing) {
      if (failed_directory) *failed_directory = win::NarrowAnsi(path.substr(0, slash));
      errno = ENOENT;
      return false;
    }
    Handle next;
    const NTSTATUS status = OpenFolder(dir->get(), part, make_directories, &next);
    if (!NT_SUCCESS(status)) {
      errno = win::ErrnoOfStatus(status);
      const bool not_enterable = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
      if (!make_directories || !not_enterable) return false;
      // Only a level below this one can tell; the last level fails silently.
      parent_missing = true;
      continue;
    }
    dir->Reset(next.Release());
  }
  if (parent_missing) {
    errno = ENOENT;
    return false;
  }
  *leaf_start = start;
  return true;
}

// Eight hex digits from the system's random source, so that another
// process cannot plant the name first (and FILE_CREATE makes a planted one
// a retry, not a risk).
std::wstring TempName() {
  unsigned int r = 0;
  if (!RtlGenRandom(&r, sizeof r)) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    r = static_cast<unsigned int>(now.QuadPart) ^ GetCurrentProcessId() << 16;
  }
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring name = kTempPrefix;
  for (int i = 0; i < 8; ++i, r >>= 4) name += kHex[r & 15];
  return name;
}

bool SetDeletePending(HANDLE h, bool pending) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = pending ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0 ||
         win::FailWithLastError();
}

// Sets the attributes only; zero times leave the times as they are.
bool SetAttributes(HANDLE h, DWORD attributes) {
  FILE_BASIC_INFO info{};
  info.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info) != 0 ||
         win::FailWithLastError();
}

// A new hidden file in |dir| under a temporary name, marked for deletion so
// that the system removes it with the last handle unless it is unmarked.
bool CreateHidden(HANDLE dir, ULONG share, Handle* out, std::wstring* name) {
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    *name = TempName();
    const NTSTATUS status =
        win::OpenRelative(dir, *name, kNewFileAccess, share, FILE_CREATE, FILE_NON_DIRECTORY_FILE,
                          FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, out);
    if (NT_SUCCESS(status)) {
      if (SetDeletePending(out->get(), true)) return true;
      out->Reset();
      return false;
    }
    if (status != kStatusObjectNameCollision) return FailWithStatus(status);
  }
  errno = EEXIST;
  return false;
}

// Unmarks the hidden file |file| and renames it onto |leaf| in |dir| with
// |attributes|, replacing what stands there when |replace|.
bool NameHidden(HANDLE file, HANDLE dir, std::wstring_view leaf, DWORD attributes, bool replace) {
  // The attributes first: a process killed between the steps may leave a
  // whole file under the temporary name, never a hidden one under the
  // target's.
  if (!SetAttributes(file, attributes) || !SetDeletePending(file, false)) return false;
  const NTSTATUS status = win::RenameByHandle(file, dir, leaf, replace);
  if (NT_SUCCESS(status)) return true;
  const int error = win::ErrnoOfStatus(status);
  SetDeletePending(file, true);
  errno = error;
  return false;
}

int DescriptorOf(Handle* h, int flags) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h->get()), flags | _O_BINARY);
  if (fd < 0) return -1;
  h->Release();
  return fd;
}

bool InformationOf(HANDLE h, BY_HANDLE_FILE_INFORMATION* info) {
  return GetFileInformationByHandle(h, info) != 0 || win::FailWithLastError();
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

struct LocalFreer {
  void operator()(void* p) const { LocalFree(p); }
};
using SecurityDescriptor = std::unique_ptr<void, LocalFreer>;

// The DACL of |h| in a security descriptor; an empty one where the file
// system keeps none (FAT).
bool DaclOf(HANDLE h, SecurityDescriptor* sd, PACL* dacl) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  const DWORD error = GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, dacl, nullptr, &raw);
  sd->reset(raw);
  if (error == ERROR_SUCCESS) return true;
  *dacl = nullptr;
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return true;
  errno = EPERM;
  return false;
}

// Gives |file| the DACL that |sd| holds: explicit entries as they are,
// inherited ones anew from the folder (the same folder as the target's).
bool CopyDacl(HANDLE file, const SecurityDescriptor& sd, PACL dacl) {
  if (!sd) return true;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd.get(), &control, &revision);
  const SECURITY_INFORMATION which =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
  if (SetSecurityInfo(file, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr) ==
      ERROR_SUCCESS) {
    return true;
  }
  errno = EPERM;
  return false;
}

// The counterpart of mode 0600: only the caller's user may open |file|,
// and nothing is inherited from the folder.
bool MakePrivate(HANDLE file) {
  Handle token;
  HANDLE raw = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &raw) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    return win::FailWithLastError();
  }
  token.Reset(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size ? size : 1);
  if (!GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) {
    return win::FailWithLastError();
  }
  const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  const DWORD acl_size =
      sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
  std::vector<unsigned char> acl_bytes(acl_size);
  const auto acl = reinterpret_cast<PACL>(acl_bytes.data());
  if (!InitializeAcl(acl, acl_size, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid)) {
    return win::FailWithLastError();
  }
  if (SetSecurityInfo(file, SE_FILE_OBJECT,
                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, acl, nullptr) != ERROR_SUCCESS) {
    errno = EPERM;
    return false;
  }
  return true;
}

// After a refused rename over |leaf|: EBUSY when another program holds the
// target without delete sharing, which is what stops a rename over it.
int RenameError(HANDLE dir, std::wstring_view leaf, int error) {
  if (error != EACCES) return error;
  Handle probe;
  const NTSTATUS status = win::OpenRelative(dir, leaf, DELETE, kShareAll, FILE_OPEN,
                                            FILE_NON_DIRECTORY_FILE, 0, &probe);
  return win::ErrnoOfStatus(status) == EBUSY ? EBUSY : error;
}

// Splits |full|, an absolute path, into its folder (with the separator)
// and its last part.
void SplitPath(const std::wstring& full, std::wstring* folder, std::wstring* leaf) {
  const size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos) {
    folder->assign(L".");
    *leaf = full;
    return;
  }
  *folder = full.substr(0, slash + 1);
  *leaf = full.substr(slash + 1);
}

// Where |wide| leads: the final path of what it names, through links, or
// the full path of the name when nothing is there.
bool ResolvePath(const std::wstring& wide, std::wstring* full) {
  Handle target(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (target.valid()) {
    const DWORD n = GetFinalPathNameByHandleW(target.get(), nullptr, 0, FILE_NAME_NORMALIZED);
    if (n > 0) {
      std::wstring final_path(n, L'\0');
      const DWORD written =
          GetFinalPathNameByHandleW(target.get(), final_path.data(), n, FILE_NAME_NORMALIZED);
      if (written > 0 && written < n) {
        final_path.resize(written);
        *full = std::move(final_path);
        return true;
      }
    }
  }
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return win::FailWithLastError();
  full->assign(n, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), n, full->data(), nullptr);
  if (written == 0 || written >= n) return win::FailWithLastError();
  full->resize(written);
  return true;
}

}  // namespace

struct StagedFile::Steps {
  static HANDLE Folder(const StagedFile* f) { return reinterpret_cast<HANDLE>(f->folder_); }
  static bool StageIn(StagedFile* f, Handle* dir, const std::wstring& leaf,
                      const StageOptions& options);
};

int OpenRegularFileForReading(const char* path) {
  std::wstring wide;
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  if (!win::WidenAnsi(path, &wide)) return -1;
  Handle file(CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    // A folder opens only with backup semantics; plainly it is refused.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    const bool folder = error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                        (attributes & FILE_ATTRIBUTE_DIRECTORY);
    errno = folder ? EISDIR : win::ErrnoOf(error);
    return -1;
  }
  // Consoles, pipes and devices such as NUL are no disk files.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    errno = EINVAL;
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!InformationOf(file.get(), &info)) return -1;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    errno = EISDIR;
    return -1;
  }
  return DescriptorOf(&file, _O_RDONLY | _O_NOINHERIT);
}

FILE* OpenFileForReading(const char* path) {
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0) return nullptr;
  FILE* f = _fdopen(fd, "rb");
  if (!f) {
    const int saved = errno;
    _close(fd);
    errno = saved;
  }
  return f;
}

bool IdOfOpenFile(int fd, FileId* id) {
  const HANDLE h = win::HandleOfFd(fd);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h || !InformationOf(h, &info)) return false;
  id->device = info.dwVolumeSerialNumber;
  id->inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

int OpenBelowCurrentDirectory(const std::string& path, bool make_directories,
                              std::string* failed_directory) {
  std::wstring wide;
  if (!win::WidenAnsi(path, &wide)) return -1;
  Handle dir;
  size_t leaf_start = 0;
  if (!WalkDirectories(wide, make_directories, failed_directory, &dir, &leaf_start)) return -1;
  const std::wstring leaf = wide.substr(leaf_start);
  if (leaf.empty() || leaf == L"." || leaf == L"..") {
    errno = EISDIR;
    return -1;
  }
  // Not truncated yet: what is there must first prove to be a plain file.
  Handle file;
  bool created = false;
  const NTSTATUS status = win::OpenRelative(
      dir.get(), leaf, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN_IF,
      FILE_NON_DIRECTORY_FILE, FILE_ATTRIBUTE_ARCHIVE, &file, &created);
  if (!NT_SUCCESS(status)) {
    errno = win::ErrnoOfStatus(status);
    return -1;
  }
  if (!created) {
    DWORD tag = 0;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!win::ReparseTagOf(file.get(), &tag) || !InformationOf(file.get(), &info)) return -1;
    if (win::IsNameSurrogate(tag)) {
      errno = ELOOP;
      return -1;
    }
    // Windows refuses the write open itself; checked here too, for systems
    // that let an administrator past it.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
      errno = EACCES;
      return -1;
    }
    if (tag != 0 || info.nNumberOfLinks > 1) {
      // Another name of this file may lie outside the current directory (or
      // its data elsewhere): a new file takes this name, in one rename, which
      // no handle to the old file may stand in the way of.
      Handle fresh;
      std::wstring temp;
      if (!CreateHidden(dir.get(), kShareAll, &fresh, &temp)) return -1;
      file.Reset();
      if (!NameHidden(fresh.get(), dir.get(), leaf, FILE_ATTRIBUTE_ARCHIVE, true)) {
        errno = RenameError(dir.get(), leaf, errno);
        return -1;
      }
      file.Reset(fresh.Release());
    } else if (!SetEndOfFile(file.get())) {
      errno = win::ErrnoOf(GetLastError());
      return -1;
    }
  }
  return DescriptorOf(&file, _O_WRONLY | _O_NOINHERIT);
}

int MakeDirectoryBelowCurrentDirectory(const std::string& path, bool make_parents) {
  std::wstring wide;
  if (!win::WidenAnsi(path, &wide)) return -1;
  while (wide.size() > 1 && IsSeparator(wide.back())) wide.pop_back();
  Handle dir;
  size_t leaf_start = 0;
  if (!WalkDirectories(wide, make_parents, nullptr, &dir, &leaf_start)) return -1;
  const std::wstring leaf = wide.substr(leaf_start);
  if (leaf == L"..") {
    errno = EPERM;
    return -1;
  }
  if (leaf.empty() || leaf == L".") {
    errno = EEXIST;
    return -1;
  }
  Handle made;
  const NTSTATUS status = win::OpenRelative(dir.get(), leaf, kFolderAccess, kShareAll, FILE_CREATE,
                                            FILE_DIRECTORY_FILE, FILE_ATTRIBUTE_NORMAL, &made);
  if (NT_SUCCESS(status)) return 0;
  errno = win::ErrnoOfStatus(status);
  return -1;
}

bool StagedFile::StageBelowCurrentDirectory(const std::string& path, bool make_directories,
                                            std::string* failed_directory, const FileId* keep) {
  Discard();
  std::wstring wide;
  if (!win::WidenAnsi(path, &wide)) return false;
  Handle dir;
  size_t leaf_start = 0;
  if (!WalkDirectories(wide, make_directories, failed_directory, &dir, &leaf_start)) return false;
  const std::wstring leaf = wide.substr(leaf_start);
  if (leaf.empty() || leaf == L"." || leaf == L"..") {
    errno = EISDIR;
    return false;
  }
  StageOptions options;
  options.keep = keep;
  return Steps::StageIn(this, &dir, leaf, options);
}

bool StagedFile::Stage(const std::string& path, const StageOptions& options) {
  Discard();
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  std::wstring wide;
  std::wstring full;
  if (!win::WidenAnsi(path, &wide) || !ResolvePath(wide, &full)) return false;
  std::wstring folder;
  std::wstring leaf;
  SplitPath(full, &folder, &leaf);
  if (leaf.empty() || leaf == L"." || leaf == L"..") {
    errno = EISDIR;
    return false;
  }
  Handle dir(CreateFileW(folder.c_str(), kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!dir.valid()) return win::FailWithLastError();
  return Steps::StageIn(this, &dir, leaf, options);
}

bool StagedFile::Steps::StageIn(StagedFile* f, Handle* dir, const std::wstring& leaf,
                                const StageOptions& options) {
  if (!IsValidPart(leaf)) {
    errno = EINVAL;
    return false;
  }
  // What stands under the name, looked at without following it or opening
  // its data: attributes and security are no share-mode matter.
  Handle existing;
  NTSTATUS status = win::OpenRelative(dir->get(), leaf, FILE_READ_ATTRIBUTES | READ_CONTROL,
                                      kShareAll, FILE_OPEN, 0, 0, &existing);
  bool replaces = false;
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  SecurityDescriptor sd;
  PACL dacl = nullptr;
  if (NT_SUCCESS(status)) {
    if (options.policy == StagePolicy::kCreateOnly) {
      errno = EEXIST;
      return false;
    }
    DWORD tag = 0;
    BY_HANDLE_FILE_INFORMATION target{};
    if (!win::ReparseTagOf(existing.get(), &tag) || !InformationOf(existing.get(), &target)) {
      return false;
    }
    if (win::IsNameSurrogate(tag)) {
      errno = EINVAL;  // a link that leads nowhere, or that appeared meanwhile
      return false;
    }
    if (target.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      errno = EISDIR;
      return false;
    }
    const uint64_t index =
        static_cast<uint64_t>(target.nFileIndexHigh) << 32 | target.nFileIndexLow;
    if (options.keep && options.keep->device == target.dwVolumeSerialNumber &&
        options.keep->inode == index) {
      errno = EBUSY;
      return false;
    }
    if (target.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
      errno = EACCES;
      return false;
    }
    // Opened, never truncated: the caller must be one who could write it,
    // and no other program may hold it without delete sharing, which would
    // stop the rename at Commit.
    Handle probe;
    status = win::OpenRelative(dir->get(), leaf, FILE_WRITE_DATA | DELETE | FILE_READ_ATTRIBUTES,
                               kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE, 0, &probe);
    if (!NT_SUCCESS(status)) return FailWithStatus(status);
    BY_HANDLE_FILE_INFORMATION opened{};
    if (!InformationOf(probe.get(), &opened)) return false;
    if (!SameFile(opened, target)) {
      errno = EINVAL;  // swapped for something else since we looked
      return false;
    }
    if (!DaclOf(existing.get(), &sd, &dacl)) return false;
    attributes |= target.dwFileAttributes & kKeptAttributes;
    replaces = true;
  } else if (win::ErrnoOfStatus(status) != ENOENT) {
    return FailWithStatus(status);
  } else if (options.policy == StagePolicy::kReplaceOnly) {
    errno = ENOENT;  // a file that went away is not made anew
    return false;
  }

  // Open to no one else; removed by the system if the process dies first.
  Handle file;
  std::wstring temp;
  if (!CreateHidden(dir->get(), 0, &file, &temp)) return false;
  const bool secured = replaces ? CopyDacl(file.get(), sd, dacl)
                                : (options.new_file_mode & 077) != 0 || MakePrivate(file.get());
  if (!secured) return false;
  const int fd = DescriptorOf(&file, _O_RDWR | _O_NOINHERIT);
  if (fd < 0) return false;
  f->folder_ = reinterpret_cast<intptr_t>(dir->Release());
  f->fd_ = fd;
  f->temp_ = win::Narrow(temp, CP_UTF8);
  f->leaf_ = win::Narrow(leaf, CP_UTF8);  // exact, whatever the ANSI code page holds
  f->policy_ = options.policy;
  f->replaces_ = replaces;
  f->attributes_ = attributes;
  return true;
}

bool StagedFile::Commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  const auto fail = [this] {
    const int saved = errno;
    Discard();
    errno = saved;
    return false;
  };
  const HANDLE file = win::HandleOfFd(fd_);
  const HANDLE dir = Steps::Folder(this);
  const std::wstring leaf = win::Widen(leaf_, CP_UTF8);
  if (!file) return fail();
  if (!FlushFileBuffers(file)) {
    errno = win::ErrnoOf(GetLastError());
    return fail();
  }
  FILETIME created{};
  const bool know_created = GetFileTime(file, &created, nullptr, nullptr) != 0;
  const bool replace = policy_ != StagePolicy::kCreateOnly;
  if (replace) {
    // Looked at once more: what stands there now is what the rename
    // replaces.
    Handle now;
    const NTSTATUS status =
        win::OpenRelative(dir, leaf, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, 0, &now);
    if (NT_SUCCESS(status)) {
      DWORD tag = 0;
      BY_HANDLE_FILE_INFORMATION info{};
      if (!win::ReparseTagOf(now.get(), &tag) || !InformationOf(now.get(), &info)) return fail();
      if (win::IsNameSurrogate(tag) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = win::IsNameSurrogate(tag) ? EINVAL : EISDIR;
        return fail();
      }
    } else if (win::ErrnoOfStatus(status) != ENOENT) {
      errno = win::ErrnoOfStatus(status);
      return fail();
    } else if (policy_ == StagePolicy::kReplaceOnly) {
      errno = ENOENT;  // gone meanwhile, so not made anew
      return fail();
    }
  }
  if (!NameHidden(file, dir, leaf, attributes_, replace)) {
    errno = RenameError(dir, leaf, errno);
    return fail();
  }
  // A name removed and taken again within seconds passes its creation time
  // on to the new file (tunnelling); the new file keeps its own.
  if (know_created) SetFileTime(file, &created, nullptr, nullptr);
  // The content was flushed before; this flush carries the rename.
  FlushFileBuffers(file);
  _close(fd_);
  fd_ = -1;
  Discard();
  return true;
}

void StagedFile::Discard() {
  const int saved = errno;
  if (fd_ >= 0) {
    // Marked again in case Commit unmarked it and then failed.
    const HANDLE file = win::HandleOfFd(fd_);
    if (file) SetDeletePending(file, true);
    _close(fd_);
  }
  fd_ = -1;
  if (folder_ != -1) CloseHandle(Steps::Folder(this));
  folder_ = -1;
  temp_.clear();
  leaf_.clear();
  replaces_ = false;
  attributes_ = 0;
  policy_ = StagePolicy::kCreateOrReplace;
  errno = saved;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  constexpr size_t kChunk = 1u << 30;  // _write counts in unsigned int
  while (size > 0) {
    const unsigned int want = static_cast<unsigned int>(size < kChunk ? size : kChunk);
    const int n = _write(fd, p, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace platform
