#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace platform {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Owns a descriptor for the length of one walk.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(-1); }
  int get() const { return fd_; }
  void Release() { fd_ = -1; }
  void Reset(int fd) {
    if (fd_ >= 0) {
      const int saved = errno;
      close(fd_);
      errno = saved;
    }
    fd_ = fd;
  }

 private:
  int fd_;
};

// Walks every directory part of |path| (all but the text after the last "/")
// from the current directory into |dir|, creating missing ones when asked.
// Leaves in |*leaf_start| the offset of the last part.
//
// Creating follows the classic chain walk of zip extractors: each level is
// created in turn and its failure ignored, until a level's creation fails
// because its parent is missing; that level is reported and the walk gives
// up. A parent we cannot enter counts as missing whether it is absent (its
// own creation failed), a file, or a symbolic link, since the walk never
// follows one.
bool WalkDirectories(const std::string& path, bool make_directories, std::string* failed_directory,
                     Fd* dir, size_t* leaf_start) {
  dir->Reset(open(".", kDirectoryFlags));
  if (dir->get() < 0) return false;
  bool parent_missing = false;
  size_t start = 0;
  for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
    const std::string part = path.substr(start, slash - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      errno = EPERM;
      return false;
    }
    if (parent_missing) {
      if (failed_directory) *failed_directory = path.substr(0, slash);
      errno = ENOENT;
      return false;
    }
    int next = openat(dir->get(), part.c_str(), kDirectoryFlags);
    if (next < 0 && errno == ENOENT && make_directories) {
      if (mkdirat(dir->get(), part.c_str(), 0777) != 0 && errno == ENOENT) {
        if (failed_directory) *failed_directory = path.substr(0, slash);
        return false;
      }
      next = openat(dir->get(), part.c_str(), kDirectoryFlags);
    }
    if (next < 0) {
      const bool not_enterable = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
      if (!make_directories || !not_enterable) return false;
      // Only a level below this one can tell; the last level fails silently.
      parent_missing = true;
      continue;
    }
    dir->Reset(next);
  }
  if (parent_missing) {
    errno = ENOENT;
    return false;
  }
  *leaf_start = start;
  return true;
}

constexpr char kTempPrefix[] = ".sealkit-";
constexpr int kTempAttempts = 100;

// Eight hex digits, unpredictable enough that another process cannot plant
// the name first (and O_EXCL makes a planted one a retry, not a risk).
std::string TempName() {
  unsigned int r = 0;
  if (getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    r = static_cast<unsigned int>(ts.tv_nsec) ^ static_cast<unsigned int>(getpid()) << 16;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string name = kTempPrefix;
  for (int i = 0; i < 8; ++i, r >>= 4) name += kHex[r & 15];
  return name;
}

}  // namespace

struct StagedFile::Steps {
  static bool StageIn(StagedFile* f, int dir_fd, const std::string& leaf,
                      const StageOptions& options);
  static bool OpenNew(StagedFile* f, mode_t mode);
  static bool NameUnnamed(StagedFile* f, const std::string& name);
  static int Folder(const StagedFile* f) { return static_cast<int>(f->folder_); }
};

int OpenRegularFileForReading(const char* path) {
  Fd fd(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return -1;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
  const int result = fd.get();
  fd.Release();
  return result;
}

FILE* OpenFileForReading(const char* path) {
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "rb");
  if (f == nullptr) {
    const int saved = errno;
    close(fd);
    errno = saved;
  }
  return f;
}

bool IdOfOpenFile(int fd, FileId* id) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  id->device = static_cast<uint64_t>(st.st_dev);
  id->inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

int OpenBelowCurrentDirectory(const std::string& path, bool make_directories,
                              std::string* failed_directory) {
  Fd dir(-1);
  size_t leaf_start = 0;
  if (!WalkDirectories(path, make_directories, failed_directory, &dir, &leaf_start)) return -1;
  const std::string leaf = path.substr(leaf_start);
  if (leaf.empty() || leaf == "." || leaf == "..") {
    errno = EISDIR;
    return -1;
  }
  // Not O_TRUNC yet: what is there must first prove to be a plain file.
  // O_NONBLOCK keeps a FIFO without a reader from stalling the open.
  Fd file(openat(dir.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                 0666));
  if (file.get() < 0) return -1;
  struct stat st {};
  if (fstat(file.get(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  if (st.st_nlink > 1) {
    // Another name of this file may lie outside the current directory; put
    // a new file under this name rather than write through the shared one.
    file.Reset(-1);
    if (unlinkat(dir.get(), leaf.c_str(), 0) != 0) return -1;
    file.Reset(openat(dir.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666));
    if (file.get() < 0) return -1;
  } else if (ftruncate(file.get(), 0) != 0) {
    return -1;
  }
  const int flags = fcntl(file.get(), F_GETFL);
  if (flags < 0 || fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
  const int fd = file.get();
  file.Release();
  return fd;
}

int MakeDirectoryBelowCurrentDirectory(const std::string& path, bool make_parents) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  Fd dir(-1);
  size_t leaf_start = 0;
  if (!WalkDirectories(trimmed, make_parents, nullptr, &dir, &leaf_start)) return -1;
  const std::string leaf = trimmed.substr(leaf_start);
  if (leaf == "..") {
    errno = EPERM;
    return -1;
  }
  if (leaf.empty() || leaf == ".") {
    errno = EEXIST;
    return -1;
  }
  return mkdirat(dir.get(), leaf.c_str(), 0777);
}

bool StagedFile::StageBelowCurrentDirectory(const std::string& path, bool make_directories,
                                            std::string* failed_directory, const FileId* keep) {
  Discard();
  Fd dir(-1);
  size_t leaf_start = 0;
  if (!WalkDirectories(path, make_directories, failed_directory, &dir, &leaf_start)) return false;
  const std::string leaf = path.substr(leaf_start);
  if (leaf.empty() || leaf == "." || leaf == "..") {
    errno = EISDIR;
    return false;
  }
  StageOptions options;
  options.keep = keep;
  if (!Steps::StageIn(this, dir.get(), leaf, options)) return false;
  dir.Release();
  return true;
}

bool StagedFile::Stage(const std::string& path, const StageOptions& options) {
  Discard();
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string target = path;
  // Where an existing target's links lead, as fopen would have written.
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (real) target = real.get();
  const size_t slash = target.rfind('/');
  std::string directory = ".";
  if (slash != std::string::npos) directory = slash == 0 ? "/" : target.substr(0, slash);
  const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") {
    errno = EISDIR;
    return false;
  }
  Fd dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return false;
  if (!Steps::StageIn(this, dir.get(), leaf, options)) return false;
  dir.Release();
  return true;
}

bool StagedFile::Steps::StageIn(StagedFile* f, int dir_fd, const std::string& leaf,
                                const StageOptions& options) {
  struct stat target {};
  bool replaces = false;
  if (fstatat(dir_fd, leaf.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
    if (options.policy == StagePolicy::kCreateOnly) {
      errno = EEXIST;
      return false;
    }
    // Judged without opening it: a FIFO or a device must not even be opened.
    if (!S_ISREG(target.st_mode)) {
      errno = S_ISDIR(target.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    if (options.keep && options.keep->device == static_cast<uint64_t>(target.st_dev) &&
        options.keep->inode == static_cast<uint64_t>(target.st_ino)) {
      errno = EBUSY;
      return false;
    }
    // Root may write any file; a file without a write bit is still meant to
    // stay as it is.
    if ((target.st_mode & 0222) == 0) {
      errno = EACCES;
      return false;
    }
    // Opened, never truncated: the caller must be one who could write it.
    Fd probe(openat(dir_fd, leaf.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (probe.get() < 0) return false;
    struct stat opened {};
    if (fstat(probe.get(), &opened) != 0) return false;
    if (!S_ISREG(opened.st_mode) || opened.st_ino != target.st_ino ||
        opened.st_dev != target.st_dev) {
      errno = EINVAL;  // swapped for something else since we looked
      return false;
    }
    replaces = true;
  } else if (errno != ENOENT) {
    return false;
  } else if (options.policy == StagePolicy::kReplaceOnly) {
    return false;  // errno ENOENT: a file that went away is not made anew
  }

  f->folder_ = dir_fd;
  f->policy_ = options.policy;
  f->replaces_ = replaces;
  f->leaf_ = leaf;
  // A replacement starts private and opens up to the target's bits only
  // once it has the target's owner.
  if (!OpenNew(f, replaces ? 0600 : (options.new_file_mode & 0777))) {
    f->folder_ = -1;  // the caller still owns |dir_fd| on failure
    f->leaf_.clear();
    return false;
  }
  if (replaces) {
    struct stat fresh {};
    bool ok = fstat(f->fd_, &fresh) == 0;
    if (ok && (fresh.st_uid != target.st_uid || fresh.st_gid != target.st_gid)) {
      ok = fchown(f->fd_, fresh.st_uid != target.st_uid ? target.st_uid : static_cast<uid_t>(-1),
                  fresh.st_gid != target.st_gid ? target.st_gid : static_cast<gid_t>(-1)) == 0;
      if (!ok) errno = EPERM;
    }
    // Permission bits only: set-id bits do not pass to new content.
    if (ok) ok = fchmod(f->fd_, target.st_mode & 0777) == 0;
    if (!ok) {
      const int saved = errno;
      if (!f->temp_.empty()) unlinkat(dir_fd, f->temp_.c_str(), 0);
      close(f->fd_);
      f->fd_ = -1;
      f->folder_ = -1;
      f->temp_.clear();
      f->leaf_.clear();
      errno = saved;
      return false;
    }
  }
  return true;
}

// Opens the new file: unnamed where the file system can, else under a fresh
// temporary name. |mode| is reduced by the umask, as for any new file.
bool StagedFile::Steps::OpenNew(StagedFile* f, mode_t mode) {
  f->temp_.clear();
  f->fd_ = openat(Folder(f), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (f->fd_ >= 0) return true;
  // Kernels and file systems without O_TMPFILE answer in several ways.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return false;
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    const std::string name = TempName();
    f->fd_ =
        openat(Folder(f), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (f->fd_ >= 0) {
      f->temp_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

// Gives the unnamed file the name |name| in its folder (EEXIST when taken).
bool StagedFile::Steps::NameUnnamed(StagedFile* f, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(f->fd_);
  if (linkat(AT_FDCWD, self.c_str(), Folder(f), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  // Without /proc; AT_EMPTY_PATH needs a privilege, so it is the second try.
  return linkat(f->fd_, "", Folder(f), name.c_str(), AT_EMPTY_PATH) == 0;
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
  const int dir_fd = Steps::Folder(this);
  if (fsync(fd_) != 0) return fail();
  if (temp_.empty()) {
    // A file for a free name takes it directly and never exists under another.
    if (!replaces_ && Steps::NameUnnamed(this, leaf_)) {
      close(fd_);
      fd_ = -1;
      fsync(dir_fd);
      Discard();
      return true;
    }
    if (!replaces_ && (errno != EEXIST || policy_ == StagePolicy::kCreateOnly)) return fail();
    // rename() is the only step that replaces a name at once, and it needs a
    // name to move; the file has one only for these two calls.
    bool named = false;
    for (int attempt = 0; attempt < kTempAttempts && !named; ++attempt) {
      const std::string name = TempName();
      named = Steps::NameUnnamed(this, name);
      if (named) temp_ = name;
      if (!named && errno != EEXIST) return fail();
    }
    if (!named) {
      errno = EEXIST;
      return fail();
    }
  }
  if (close(fd_) != 0) {
    fd_ = -1;
    return fail();
  }
  fd_ = -1;
  if (policy_ == StagePolicy::kCreateOnly) {
    // link() takes the name only when nothing has it.
    if (linkat(dir_fd, temp_.c_str(), dir_fd, leaf_.c_str(), 0) != 0) return fail();
  } else {
    // Looked at once more: what stands there now is what rename() replaces.
    struct stat now {};
    if (fstatat(dir_fd, leaf_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(now.st_mode)) {
        errno = S_ISDIR(now.st_mode) ? EISDIR : EINVAL;
        return fail();
      }
    } else if (errno != ENOENT || policy_ == StagePolicy::kReplaceOnly) {
      return fail();  // kReplaceOnly: gone meanwhile, so not made anew
    }
    if (renameat(dir_fd, temp_.c_str(), dir_fd, leaf_.c_str()) != 0) return fail();
    temp_.clear();
  }
  // The content is on the disk already; a folder that cannot be flushed
  // only risks the new name, so it is no failure.
  fsync(dir_fd);
  Discard();
  return true;
}

void StagedFile::Discard() {
  const int saved = errno;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (folder_ >= 0) {
    const int dir_fd = Steps::Folder(this);
    if (!temp_.empty()) unlinkat(dir_fd, temp_.c_str(), 0);
    close(dir_fd);
  }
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
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace platform
