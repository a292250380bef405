#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

FILE* OpenFileForReading(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  struct stat st {};
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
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

int MakeDirectoryBelowCurrentDirectory(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  Fd dir(-1);
  size_t leaf_start = 0;
  if (!WalkDirectories(trimmed, false, nullptr, &dir, &leaf_start)) return -1;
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

}  // namespace platform
