// Opening files the way the archive code needs on every platform.
//
// Extraction writes names that come from an archive, i.e. from whoever made
// it. The functions below resolve such a name one directory at a time below
// the current directory and never follow a symbolic link on the way, so a
// link planted in the tree (or one that appears between two calls) cannot
// carry a write to somewhere else.
//
// On Windows the walk goes by handles: each directory on the way is opened
// relative to its parent's handle (NtCreateFile with a root directory),
// never through a reparse point, and stays open without delete sharing until
// the call ends, so that no level can be renamed or swapped meanwhile.
// Symbolic links, junctions and every other reparse point that names
// another object count as symbolic links below. Narrow paths are in the
// ANSI code page (a byte sequence invalid there fails with EILSEQ, rather
// than name some other file); "\" separates parts as "/" does. A part that Windows
// names cannot hold (a control character or one of < > : " | ? *, a
// trailing dot or space, a device name such as CON or NUL, with or without
// an extension) fails with EINVAL, so no write reaches an alternate data
// stream or a device. Permission bits and the umask do not apply there: new
// files and folders take the folder's inherited ACL, except as StageOptions
// says. A file to be written or replaced that another program holds open
// without delete sharing (as fopen and most programs hold files) fails with
// EBUSY. Under wine a Unix symbolic link is no reparse point and is
// followed; the Windows guarantees hold on Windows file systems.
#ifndef SEALKIT_PLATFORM_FILE_ACCESS_H
#define SEALKIT_PLATFORM_FILE_ACCESS_H

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// fopen(path, "rb") for regular files only: a directory fails with errno
// EISDIR (as the C library does on Windows; glibc would open it and fail on
// the first read), anything else that is not a regular file (a FIFO, a
// device such as /dev/zero) with EINVAL. The open itself does not block, so
// a FIFO without a writer cannot stall the caller. On Windows anything but a
// disk file (a console, a pipe, NUL) fails with EINVAL, and the file is
// opened sharing reading, writing and deletion, so that it holds up no other
// program.
FILE* OpenFileForReading(const char* path);

// OpenFileForReading as a file descriptor (open for reading, close-on-exec,
// blocking again once opened); -1 with errno set as above.
int OpenRegularFileForReading(const char* path);

// Writes all |size| bytes of |data| to |fd|, riding out short writes and
// interruptions. False on any other failure (errno tells which).
bool WriteAll(int fd, const void* data, size_t size);

// What tells one file from another whatever names it goes by: the device
// and inode numbers, or on Windows the volume serial number and the 64-bit
// file index (on ReFS, whose file IDs are 128 bits, their low half).
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The identity of the open file |fd|; false when fstat (on Windows,
// GetFileInformationByHandle) fails.
bool IdOfOpenFile(int fd, FileId* id);

// Opens |path|, a relative name with "/" between its parts, for writing below
// the current directory, creating the file or truncating an existing one
// (mode 0666 less the umask for a new file). A symbolic link anywhere in the
// path, the last part included, makes the call fail, as does a ".." part or
// an existing object that is not a regular file (a FIFO, a device). An
// existing file with other hard links is replaced by a new file rather than
// written through, since another of its names may lie elsewhere. On Windows
// the same goes for a file behind a reparse point that is no link (a cloud
// placeholder, a deduplicated file), and an existing file with the
// read-only attribute fails with EACCES.
//
// With |make_directories| false, every directory on the way must exist. With
// it true, a missing one is created (mode 0777 less the umask). A level that
// cannot be made or entered (creation refused, a file or a symbolic link in
// its place) is passed over; then the next level has no parent, so
// |*failed_directory| receives the path up to that next level and the call
// fails. When the failing level is the last directory, nothing is reported
// and the failure shows as the open's own.
//
// Returns a file descriptor, or -1 with errno set.
int OpenBelowCurrentDirectory(const std::string& path, bool make_directories,
                              std::string* failed_directory);

// Creates the directory |path| (trailing "/" allowed) below the current
// directory, mode 0777 less the umask, under the same rules for links and
// ".." as OpenBelowCurrentDirectory. With |make_parents| false only the last
// level is made; with it true missing levels above are made too. Returns 0,
// or -1 with errno set (EEXIST when it is there already).
int MakeDirectoryBelowCurrentDirectory(const std::string& path, bool make_parents = false);

// How a staged file may take its target's name.
enum class StagePolicy {
  kCreateOrReplace,  // whatever regular file stands there is replaced
  kCreateOnly,       // an existing name (of any kind) fails with EEXIST
  kReplaceOnly,      // the target must exist as a regular file, else ENOENT
};

struct StageOptions {
  StagePolicy policy = StagePolicy::kCreateOrReplace;
  // Permission bits of a file that did not exist, less the umask. On
  // Windows only one distinction is kept: bits for neither group nor others
  // make a file that only the caller's user may open.
  mode_t new_file_mode = 0666;
  // When given, the target may not be this file (errno EBUSY).
  const FileId* keep = nullptr;
};

// A new file that is written unseen in the directory of its target and takes
// the target's name only when Commit is called, so that whatever stood under
// that name stays as it was until the new file is complete, and stays for
// good when it never is. An uncommitted file is removed by Discard or the
// destructor.
//
// The new file has no name while it is written (O_TMPFILE), so a process
// killed before Commit leaves nothing behind. Where the file system cannot
// make unnamed files it is written under ".sealkit-" and eight hex digits
// instead (created afresh, never opened if it exists), which a killed
// process leaves behind. Commit flushes the file to the disk first; a new
// file then takes the name with link() (kCreateOnly: a name that appeared
// meanwhile is never replaced), a replacement is linked under a temporary
// name and renamed over the target, and the folder is flushed too. Linux
// cannot link an unnamed file over an existing name, so a process killed in
// the instant between that link and the rename leaves the complete new file
// behind under its ".sealkit-" name; the target itself is never half written.
//
// An existing target must be a regular file (a directory fails with EISDIR;
// a FIFO, a device, a socket or a symbolic link that leads nowhere with
// EINVAL, none of them ever opened) that has a write permission bit and that
// the caller could open for writing (EACCES otherwise, also for root, so that
// a read-only file is never replaced). The new file takes the target's owner,
// group and permission bits (not its set-id bits); when the caller may not
// give it that owner or group, staging fails with EPERM and nothing is
// written. Commit renames over the target, so the target's other hard links
// keep the old data.
//
// On Windows the new file is made hidden under ".sealkit-" and eight hex
// digits, open to no one else, and marked for deletion, so that the system
// removes it when a process dies before Commit. Commit flushes it
// (FlushFileBuffers), gives it its final attributes, unmarks it and renames
// it by handle onto the target (the rename MoveFileExW makes; kCreateOnly
// never replaces, so a name taken meanwhile fails with EEXIST), then flushes
// again so that the rename reaches the disk; a process killed inside Commit
// may leave a complete ".sealkit-" file behind. The new file keeps its own
// creation time (the one it was staged with, or the one SetCreationTime of
// platform/file_times.h gave it), not the target's. A replacement takes the
// target's DACL and its hidden, system and not-indexed attributes; its
// owner is the caller. A target with the read-only attribute fails with
// EACCES, and one that another program holds open without delete sharing
// (as fopen and most programs hold files) with EBUSY, when staged or at
// Commit. A new file whose |new_file_mode| gives group and others nothing
// gets a DACL that lets only the caller's user in; any other mode leaves it
// the folder's inherited ACL.
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() { Discard(); }

  // Prepares a new file for |path| below the current directory under the
  // rules of OpenBelowCurrentDirectory (|make_directories| and
  // |failed_directory| mean the same there). The target may not be the file
  // |keep| (errno EBUSY) when |keep| is given. Returns false with errno set.
  bool StageBelowCurrentDirectory(const std::string& path, bool make_directories,
                                  std::string* failed_directory, const FileId* keep);

  // Prepares a new file for |path|, any path the caller chooses. An existing
  // target reached through symbolic links is replaced where the links lead,
  // as an open for writing would have written there; a link itself stays.
  bool Stage(const std::string& path, const StageOptions& options);
  bool Stage(const std::string& path, const FileId* keep) {
    StageOptions options;
    options.keep = keep;
    return Stage(path, options);
  }

  // The new file's descriptor, open for reading and writing (on Windows in
  // binary mode); -1 when none.
  int fd() const { return fd_; }

  // Flushes the new file, gives it the target's name and closes it. Returns
  // false with errno set, the file then being discarded and the target as it
  // was (kReplaceOnly: ENOENT when the target went away meanwhile).
  bool Commit();

  // Closes and removes the new file, if any.
  void Discard();

 private:
  // The steps differ between systems: file_access_posix.cpp and
  // file_access_win.cpp each define them.
  struct Steps;
  friend struct Steps;

  intptr_t folder_ = -1;  // the target's folder: a descriptor, or a Windows HANDLE
  int fd_ = -1;
  std::string temp_;  // the temporary name, empty while the file has none
  std::string leaf_;
  StagePolicy policy_ = StagePolicy::kCreateOrReplace;
  bool replaces_ = false;
  uint32_t attributes_ = 0;  // Windows: the attributes the file takes at Commit
};

}  // namespace platform

#endif
