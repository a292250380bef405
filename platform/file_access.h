// Opening files the way the archive code needs on every platform.
//
// Extraction writes names that come from an archive, i.e. from whoever made
// it. The functions below resolve such a name one directory at a time below
// the current directory and never follow a symbolic link on the way, so a
// link planted in the tree (or one that appears between two calls) cannot
// carry a write to somewhere else.
#ifndef SEALKIT_PLATFORM_FILE_ACCESS_H
#define SEALKIT_PLATFORM_FILE_ACCESS_H

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace platform {

// fopen(path, "rb") for regular files only: a directory fails with errno
// EISDIR (as the C library does on Windows; glibc would open it and fail on
// the first read), anything else that is not a regular file (a FIFO, a
// device such as /dev/zero) with EINVAL. The open itself does not block, so
// a FIFO without a writer cannot stall the caller.
FILE* OpenFileForReading(const char* path);

// Writes all |size| bytes of |data| to |fd|, riding out short writes and
// interruptions. False on any other failure (errno tells which).
bool WriteAll(int fd, const void* data, size_t size);

// What tells one file from another whatever names it goes by.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
};

// The identity of the open file |fd|; false when fstat fails.
bool IdOfOpenFile(int fd, FileId* id);

// Opens |path|, a relative name with "/" between its parts, for writing below
// the current directory, creating the file or truncating an existing one
// (mode 0666 less the umask for a new file). A symbolic link anywhere in the
// path, the last part included, makes the call fail, as does a ".." part or
// an existing object that is not a regular file (a FIFO, a device). An
// existing file with other hard links is replaced by a new file rather than
// written through, since another of its names may lie elsewhere.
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

// A new file that is written under a temporary name in the directory of its
// target and takes the target's name only when Commit is called, so that
// whatever stood under that name stays as it was until the new file is
// complete, and stays for good when it never is. An uncommitted file is
// removed by Discard or the destructor.
//
// The temporary name is ".sealkit-" and eight hex digits, created afresh
// (never opened if it exists), mode 0666 less the umask. An existing target
// must be a regular file that could be opened for writing (a read-only one
// is refused, as a truncating open would be); the new file takes its
// permission bits (not its set-id bits). Commit renames over the target,
// so a target with further hard links leaves its other names with the old
// data.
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
  // as an open for writing would have written there. |keep| as above.
  bool Stage(const std::string& path, const FileId* keep);

  // The new file's descriptor, open for reading and writing; -1 when none.
  int fd() const { return fd_; }

  // Gives the new file the target's name and closes it. Returns false with
  // errno set, the file then being discarded.
  bool Commit();

  // Closes and removes the new file, if any.
  void Discard();

 private:
  bool StageIn(int dir_fd, const std::string& leaf, const FileId* keep);

  int dir_fd_ = -1;
  int fd_ = -1;
  std::string temp_;
  std::string leaf_;
};

}  // namespace platform

#endif
