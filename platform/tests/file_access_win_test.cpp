// The file-access cases that need Windows: reparse points, hard links made
// with CreateHardLinkW, the read-only attribute, share modes, names Windows
// cannot hold, hidden staged files, creation times and DACLs.
#include <windows.h>
// Declared after windows.h, which they need.
#include <aclapi.h>
#include <io.h>
#include <sddl.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "atomic_file_fixture.h"
#include "file_access_fixture.h"
#include "platform/atomic_file.h"
#include "platform/file_access.h"
#include "platform/file_times.h"
#include "scratch_folder.h"

namespace {
namespace fs = std::filesystem;
using platform_test::AtomicFile;
using platform_test::FileAccess;
using platform_test::Get;
using platform_test::Put;

// An open handle to a file with the given share mode, as another program
// would hold it.
class HeldFile {
 public:
  HeldFile(const fs::path& path, DWORD share)
      : h_(CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                       OPEN_EXISTING, 0, nullptr)) {}
  ~HeldFile() {
    if (ok()) CloseHandle(h_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// A junction (a mount point reparse point) at |link| leading to the folder
// |target|, as "mklink /J" makes it.
bool MakeJunction(const fs::path& link, const fs::path& target) {
  if (!CreateDirectoryW(link.wstring().c_str(), nullptr)) return false;
  HANDLE h = CreateFileW(link.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
  const size_t name_bytes = substitute.size() * sizeof(wchar_t);
  // REPARSE_DATA_BUFFER's mount point form: a header, four offsets, then the
  // substitute name and an empty print name, each with a terminator.
  std::vector<unsigned char> buffer(8 + 8 + name_bytes + 2 * sizeof(wchar_t));
  auto put16 = [&](size_t at, size_t v) {
    buffer[at] = static_cast<unsigned char>(v);
    buffer[at + 1] = static_cast<unsigned char>(v >> 8);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, sizeof tag);
  put16(4, buffer.size() - 8);
  put16(8, 0);
  put16(10, name_bytes);
  put16(12, name_bytes + sizeof(wchar_t));
  put16(14, 0);
  std::memcpy(buffer.data() + 16, substitute.data(), name_bytes);
  DWORD returned = 0;
  const BOOL ok =
      DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                      nullptr, 0, &returned, nullptr);
  CloseHandle(h);
  if (!ok) RemoveDirectoryW(link.wstring().c_str());
  return ok;
}

bool IsReparsePoint(const fs::path& p) {
  const DWORD attributes = GetFileAttributesW(p.wstring().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A link to a folder: a symbolic link where the system lets this process
// make one, else a junction. False when neither can be made (wine 8 makes
// neither).
bool MakeFolderLink(const fs::path& link, const fs::path& target) {
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  if (CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged) &&
      IsReparsePoint(link)) {
    return true;
  }
  return MakeJunction(link, target) && IsReparsePoint(link);
}

bool MakeFileLink(const fs::path& link, const fs::path& target) {
  constexpr DWORD kUnprivileged = 0x2;
  return CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), kUnprivileged) &&
         IsReparsePoint(link);
}

TEST_F(FileAccess, NeverPassesAReparsePoint) {
  Put(outside_ / "victim.txt", "precious");
  fs::create_directory("real");
  if (!MakeFolderLink("up", outside_) || !MakeFolderLink("inner", "real")) {
    GTEST_SKIP() << "this system makes neither symbolic links nor junctions here";
  }
  for (const char* path : {"up/escape.txt", "up/new/escape.txt", "inner/x.txt"}) {
    for (bool make : {false, true}) {
      EXPECT_EQ(Open(path, make), -1) << path;
    }
  }
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("up/newdir"), -1);
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("up/x/y/", true), -1);
  std::string failed;
  EXPECT_EQ(platform::OpenBelowCurrentDirectory("inner/a/x.txt", true, &failed), -1);
  EXPECT_EQ(failed, "inner/a");
  platform::StagedFile staged;
  EXPECT_FALSE(staged.StageBelowCurrentDirectory("up/victim.txt", false, nullptr, nullptr));
  EXPECT_EQ(Get(outside_ / "victim.txt"), "precious");
  EXPECT_FALSE(fs::exists(outside_ / "escape.txt"));
  EXPECT_FALSE(fs::exists(outside_ / "new"));
  EXPECT_FALSE(fs::exists(outside_ / "newdir"));
  EXPECT_FALSE(fs::exists(outside_ / "x"));
  EXPECT_TRUE(fs::is_empty("real"));
}

TEST_F(FileAccess, NeverWritesThroughAFileLink) {
  Put(outside_ / "victim.txt", "precious");
  if (!MakeFileLink("victim.txt", outside_ / "victim.txt") ||
      !MakeFileLink("dangling.txt", outside_ / "nowhere.txt")) {
    GTEST_SKIP() << "this system makes no symbolic links here";
  }
  for (const char* path : {"victim.txt", "dangling.txt"}) {
    errno = 0;
    EXPECT_EQ(Open(path, false), -1) << path;
    EXPECT_EQ(errno, ELOOP) << path;
    platform::StagedFile staged;
    errno = 0;
    EXPECT_FALSE(staged.StageBelowCurrentDirectory(path, false, nullptr, nullptr)) << path;
    EXPECT_EQ(errno, EINVAL) << path;
  }
  EXPECT_EQ(Get(outside_ / "victim.txt"), "precious");
  EXPECT_FALSE(fs::exists(outside_ / "nowhere.txt"));
}

// ":" would reach an alternate data stream, a device name a device, and a
// trailing dot or space a name Win32 cannot open again.
TEST_F(FileAccess, RefusesNamesWindowsCannotHold) {
  Put("a", "data");
  for (const char* name : {"a:evil", "CON", "nul.txt", "Com1", "lpt9.log", "x.", "x ", "a<b", "a|b",
                           "q?", "s*", "t\"u", "bell\a"}) {
    for (const std::string& path :
         {std::string(name), std::string("d/") + name, std::string(name) + "/f.txt"}) {
      errno = 0;
      EXPECT_EQ(Open(path, true), -1) << path;
      EXPECT_EQ(errno, EINVAL) << path;
      errno = 0;
      EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory(path, true), -1) << path;
      EXPECT_EQ(errno, EINVAL) << path;
      platform::StagedFile staged;
      errno = 0;
      EXPECT_FALSE(staged.StageBelowCurrentDirectory(path, true, nullptr, nullptr)) << path;
      EXPECT_EQ(errno, EINVAL) << path;
    }
  }
  EXPECT_EQ(Get("a"), "data");
  EXPECT_EQ(platform_test::Entries("."), (std::vector<std::string>{"a"}));
}

// "\" separates parts as "/" does, and the chain walk names a level by the
// path as given.
TEST_F(FileAccess, BackslashSeparatesParts) {
  const int fd = Open("a\\b/c.txt", true);
  ASSERT_GE(fd, 0);
  _close(fd);
  EXPECT_TRUE(fs::is_regular_file("a/b/c.txt"));
  Put("file", "x");
  std::string failed;
  EXPECT_EQ(platform::OpenBelowCurrentDirectory("file\\a\\x.txt", true, &failed), -1);
  EXPECT_EQ(failed, "file\\a");
  EXPECT_EQ(platform::OpenBelowCurrentDirectory("..\\x.txt", true, &failed), -1);
  EXPECT_FALSE(fs::exists(outside_ / "x.txt"));
}

TEST_F(FileAccess, ReplacementLeavesOtherHardLinksTheOldContent) {
  Put(outside_ / "shared.txt", "precious");
  ASSERT_TRUE(CreateHardLinkW(L"hard.txt", (outside_ / "shared.txt").wstring().c_str(), nullptr));
  platform::StagedFile staged;
  ASSERT_TRUE(staged.StageBelowCurrentDirectory("hard.txt", false, nullptr, nullptr));
  EXPECT_EQ(_write(staged.fd(), "new", 3), 3);
  ASSERT_TRUE(staged.Commit());
  EXPECT_EQ(Get("hard.txt"), "new");
  EXPECT_EQ(Get(outside_ / "shared.txt"), "precious");
  EXPECT_EQ(fs::hard_link_count(outside_ / "shared.txt"), 1u);
}

// The read-only attribute stops every write, as it stops Windows programs.
TEST_F(FileAccess, ReadOnlyFilesStay) {
  Put("ro.txt", "ro");
  ASSERT_TRUE(SetFileAttributesW(L"ro.txt", FILE_ATTRIBUTE_READONLY));
  errno = 0;
  const int fd = Open("ro.txt", false);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(errno, EACCES);
  if (fd >= 0) _close(fd);
  platform::StagedFile staged;
  errno = 0;
  EXPECT_FALSE(staged.StageBelowCurrentDirectory("ro.txt", false, nullptr, nullptr));
  EXPECT_EQ(errno, EACCES);
  errno = 0;
  EXPECT_FALSE(platform::ReplaceFileAtomically("ro.txt", "new", 3));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(Get("ro.txt"), "ro");
}

// A file another program holds without delete sharing (share mode 0, or
// read and write only, as fopen holds files) cannot be renamed over; it is
// reported busy and left as it was.
TEST_F(FileAccess, FilesHeldByOthersAreBusy) {
  for (DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    SCOPED_TRACE(share);
    Put("held.txt", "held");
    {
      HeldFile held("held.txt", share);
      ASSERT_TRUE(held.ok());
      errno = 0;
      EXPECT_EQ(Open("held.txt", false), -1);
      EXPECT_EQ(errno, EBUSY);
      platform::StagedFile staged;
      errno = 0;
      EXPECT_FALSE(staged.StageBelowCurrentDirectory("held.txt", false, nullptr, nullptr));
      EXPECT_EQ(errno, EBUSY);
      errno = 0;
      EXPECT_FALSE(platform::ReplaceFileAtomically("held.txt", "new", 3));
      EXPECT_EQ(errno, EBUSY);
    }
    EXPECT_EQ(Get("held.txt"), "held");
    EXPECT_EQ(platform_test::Entries("."), std::vector<std::string>{"held.txt"});
  }
}

// Held after staging: Commit reports it and leaves target and folder as
// they were.
TEST_F(FileAccess, CommitOverAHeldFileFails) {
  Put("held.txt", "held");
  platform::StagedFile staged;
  ASSERT_TRUE(staged.StageBelowCurrentDirectory("held.txt", false, nullptr, nullptr));
  EXPECT_EQ(_write(staged.fd(), "new", 3), 3);
  HeldFile held("held.txt", FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(held.ok());
  errno = 0;
  EXPECT_FALSE(staged.Commit());
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(Get("held.txt"), "held");
  EXPECT_EQ(platform_test::Entries("."), std::vector<std::string>{"held.txt"});
}

// While it is written the new file is hidden, open to no one else, and
// named as a temporary; only Commit shows it under its name.
TEST_F(FileAccess, StagedFileIsHiddenUntilCommit) {
  platform::StagedFile staged;
  ASSERT_TRUE(staged.StageBelowCurrentDirectory("new.txt", false, nullptr, nullptr));
  const std::vector<std::string> names = platform_test::Entries(".");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind(".sealkit-", 0), 0u) << names[0];
  EXPECT_EQ(names[0].size(), 17u) << names[0];
  const DWORD attributes = GetFileAttributesA(names[0].c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN));
  HeldFile other(names[0], FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_FALSE(other.ok());
  ASSERT_TRUE(staged.Commit());
  EXPECT_EQ(platform_test::Entries("."), std::vector<std::string>{"new.txt"});
  EXPECT_FALSE(GetFileAttributesW(L"new.txt") & FILE_ATTRIBUTE_HIDDEN);
}

FILETIME TimesOf(const fs::path& p, bool creation) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_TRUE(GetFileAttributesExW(p.wstring().c_str(), GetFileExInfoStandard, &data));
  return creation ? data.ftCreationTime : data.ftLastWriteTime;
}

uint64_t Ticks(const FILETIME& ft) {
  return static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

// Whether the file system keeps a creation time a program sets (wine keeps
// none apart from the others).
bool KeepsCreationTimes() {
  const fs::path probe = "creation-probe";
  Put(probe, "");
  HANDLE h =
      CreateFileW(probe.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME set{};
  set.dwHighDateTime = 0x01D00000;
  const FILETIME written = {0, 0x01D70000};
  const bool ok = SetFileTime(h, &set, nullptr, &written);
  CloseHandle(h);
  const bool kept = ok && Ticks(TimesOf(probe, true)) == Ticks(set);
  fs::remove(probe);
  return kept;
}

// Extraction sets both times; a replaced file does not pass its creation
// time on to the new one.
TEST_F(FileAccess, StagedFileTakesTheTimesItIsGiven) {
  const bool creation_kept = KeepsCreationTimes();
  constexpr time_t kCreated = 1623779158;   // 2021-06-15 17:45:58 UTC
  constexpr time_t kModified = 1610736358;  // 2021-01-15 18:45:58 UTC
  constexpr uint64_t kTicksPerSecond = 10000000;
  constexpr uint64_t kEpoch = 11644473600;  // seconds from 1601 to 1970
  Put("t.txt", "old");
  for (const char* name : {"t.txt", "new.txt"}) {
    SCOPED_TRACE(name);
    platform::StagedFile staged;
    ASSERT_TRUE(staged.StageBelowCurrentDirectory(name, false, nullptr, nullptr));
    EXPECT_EQ(_write(staged.fd(), "new", 3), 3);
    ASSERT_TRUE(platform::SetCreationTime(staged.fd(), kCreated));
    ASSERT_TRUE(platform::SetModificationTime(staged.fd(), kModified));
    ASSERT_TRUE(staged.Commit());
    if (creation_kept) {
      EXPECT_EQ(Ticks(TimesOf(name, true)), (kCreated + kEpoch) * kTicksPerSecond);
    }
    EXPECT_EQ(Ticks(TimesOf(name, false)), (kModified + kEpoch) * kTicksPerSecond);
    EXPECT_EQ(Get(name), "new");
  }
  if (!creation_kept) GTEST_SKIP() << "this file system keeps no creation time of its own";
}

TEST_F(FileAccess, ReadingRefusesDevices) {
  for (const char* path : {"NUL", "\\\\.\\NUL"}) {
    errno = 0;
    EXPECT_EQ(platform::OpenFileForReading(path), nullptr) << path;
    EXPECT_EQ(errno, EINVAL) << path;
  }
}

// A process killed while it writes leaves the target as it was and no copy
// of what it was writing: the system removes the marked file with the
// process's handles.
TEST_F(AtomicFile, KilledWriterLeavesNothingBehind) {
  Put(dir_ / "a.sign", "old");
  for (const char* name : {"a.sign", "new.sign"}) {
    SCOPED_TRACE(name);
    EXPECT_EXIT(
        {
          platform::StagedFile staged;
          if (!staged.Stage(Path(name), nullptr)) ExitProcess(1);
          if (_write(staged.fd(), "half", 4) != 4) ExitProcess(1);
          TerminateProcess(GetCurrentProcess(), 9);
        },
        ::testing::ExitedWithCode(9), "");
    EXPECT_EQ(Entries(), std::vector<std::string>{"a.sign"});
    EXPECT_EQ(Get(dir_ / "a.sign"), "old");
  }
}

// The DACL of a file, as SDDL text, and whether it inherits from its
// folder.
std::string DaclOf(const std::string& path, bool* protected_dacl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL dacl = nullptr;
  EXPECT_EQ(GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &dacl, nullptr, &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  *protected_dacl = (control & SE_DACL_PROTECTED) != 0;
  LPSTR text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorA(sd, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &text, nullptr);
  std::string result = text ? text : "";
  LocalFree(text);
  LocalFree(sd);
  return result;
}

std::string CurrentUserSid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  LPSTR text = nullptr;
  ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text);
  std::string result = text ? text : "";
  LocalFree(text);
  return result;
}

// Whether the file system keeps a DACL as a program sets it (wine derives
// one from the Unix permission bits instead).
bool KeepsDacls(const std::string& scratch) {
  Put(scratch, "");
  const std::string everyone = "D:P(A;;FA;;;WD)";
  PSECURITY_DESCRIPTOR sd = nullptr;
  bool kept = false;
  if (ConvertStringSecurityDescriptorToSecurityDescriptorA(everyone.c_str(), SDDL_REVISION_1, &sd,
                                                           nullptr)) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    std::string path = scratch;
    const DWORD set =
        SetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, dacl, nullptr);
    bool protected_dacl = false;
    kept = set == ERROR_SUCCESS && DaclOf(scratch, &protected_dacl) == everyone;
    LocalFree(sd);
  }
  fs::remove(scratch);
  return kept;
}

// Mode 0600's counterpart: only the caller's user may open the file, and a
// replacement keeps whatever DACL the file had.
TEST_F(AtomicFile, PrivateFilesLetOnlyTheirUserIn) {
  if (!KeepsDacls(Path("dacl-probe"))) {
    GTEST_SKIP() << "this file system keeps no DACL as it is set";
  }
  ASSERT_TRUE(platform::CreateFileAtomically(Path("private.sign"), "x", 1, 0600));
  ASSERT_TRUE(platform::CreateFileAtomically(Path("open.txt"), "x", 1, 0644));
  bool protected_dacl = false;
  const std::string private_dacl = DaclOf(Path("private.sign"), &protected_dacl);
  EXPECT_TRUE(protected_dacl) << private_dacl;
  EXPECT_EQ(private_dacl, "D:P(A;;FA;;;" + CurrentUserSid() + ")");
  DaclOf(Path("open.txt"), &protected_dacl);
  EXPECT_FALSE(protected_dacl);
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("private.sign"), "new", 3));
  EXPECT_EQ(DaclOf(Path("private.sign"), &protected_dacl), private_dacl);
  EXPECT_TRUE(protected_dacl);
  EXPECT_EQ(Get(dir_ / "private.sign"), "new");
}

// Hidden and system stay hidden and system; read-only is refused above.
TEST_F(AtomicFile, ReplacementKeepsHiddenAndSystem) {
  Put(dir_ / "h.ini", "old");
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(SetFileAttributesW((dir_ / "h.ini").wstring().c_str(), kept));
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("h.ini"), "new", 3));
  EXPECT_EQ(GetFileAttributesW((dir_ / "h.ini").wstring().c_str()) & kept, kept);
  EXPECT_EQ(Get(dir_ / "h.ini"), "new");
}

}  // namespace
