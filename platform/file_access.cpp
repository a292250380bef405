#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>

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

FILE* OpenFileForReading(const char* path) {
  Fd fd(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return nullptr;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return nullptr;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return nullptr;
  FILE* f = fdopen(fd.get(), "rb");
  if (f) fd.Release();
  return f;
}

bool IdOfOpenFile(int fd, FileId* id) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  id->device = st.st_dev;
  id->inode = st.st_ino;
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
  if (!StageIn(dir.get(), leaf, keep)) return false;
  dir.Release();
  return true;
}

bool StagedFile::Stage(const std::string& path, const FileId* keep) {
  Discard();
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
  if (!StageIn(dir.get(), leaf, keep)) return false;
  dir.Release();
  return true;
}

bool StagedFile::StageIn(int dir_fd, const std::string& leaf, const FileId* keep) {
  bool replaces = false;
  mode_t mode = 0;
  {
    // Opened, never truncated: the target must prove to be a regular file
    // we could write, as the truncating open that this replaces required.
    Fd existing(openat(dir_fd, leaf.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (existing.get() >= 0) {
      struct stat st {};
      if (fstat(existing.get(), &st) != 0) return false;
      if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
      }
      if (keep && keep->device == st.st_dev && keep->inode == st.st_ino) {
        errno = EBUSY;
        return false;
      }
      replaces = true;
      // Permission bits only: set-id bits do not pass to new content.
      mode = st.st_mode & 0777;
    } else if (errno != ENOENT) {
      return false;
    }
  }
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    const std::string name = TempName();
    const int fd =
        openat(dir_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (replaces) fchmod(fd, mode);
    dir_fd_ = dir_fd;
    fd_ = fd;
    temp_ = name;
    leaf_ = leaf;
    return true;
  }
  errno = EEXIST;
  return false;
}

bool StagedFile::Commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0 || renameat(dir_fd_, temp_.c_str(), dir_fd_, leaf_.c_str()) != 0) {
    const int saved = errno;
    Discard();
    errno = saved;
    return false;
  }
  temp_.clear();
  Discard();
  return true;
}

void StagedFile::Discard() {
  const int saved = errno;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (dir_fd_ >= 0) {
    if (!temp_.empty()) unlinkat(dir_fd_, temp_.c_str(), 0);
    close(dir_fd_);
  }
  dir_fd_ = -1;
  temp_.clear();
  leaf_.clear();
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
