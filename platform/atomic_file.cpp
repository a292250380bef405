#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/file_access.h"

namespace platform {
namespace {

// The path whose directory entry gets replaced: the end of a symbolic-link
// chain, so that the link itself survives and the file it names changes.
std::string ResolveTarget(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return resolved;
  return path;  // A file that does not exist yet is created under its own name.
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Keeps errno of the failure that brought us here while the temporary file
// is removed.
bool Abandon(int fd, const std::string& temp) {
  int saved = errno;
  if (fd >= 0) close(fd);
  unlink(temp.c_str());
  errno = saved;
  return false;
}

// Writes the bytes to a new temporary file beside |target| with permission
// bits |mode|, flushed to the disk; its name goes to |*temp|. On failure
// nothing is left behind and errno tells why.
bool WriteTemporary(const std::string& target, const void* data, size_t size, mode_t mode,
                    std::string* temp) {
  *temp = DirectoryOf(target) + "/." + BaseNameOf(target) + ".XXXXXX";
  int fd = mkostemp(temp->data(), O_CLOEXEC);
  if (fd < 0) return false;
  if (fchmod(fd, mode) != 0) return Abandon(fd, *temp);
  if (!WriteAll(fd, data, size)) return Abandon(fd, *temp);
  if (fsync(fd) != 0) return Abandon(fd, *temp);
  if (close(fd) != 0) return Abandon(-1, *temp);
  return true;
}

// A new name is durable only once the folder's entry is on the disk; the
// content is already safe, so a folder that cannot be synced is no failure.
void SyncDirectory(const std::string& directory) {
  int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size) {
  if (path.empty() || (data == nullptr && size != 0)) {
    errno = EINVAL;
    return false;
  }
  const std::string target = ResolveTarget(path);
  struct stat old_state;
  mode_t mode = (stat(target.c_str(), &old_state) == 0) ? (old_state.st_mode & 07777)
                                                        : (0666 & ~CurrentUmask());
  std::string temp;
  if (!WriteTemporary(target, data, size, mode, &temp)) return false;
  if (rename(temp.c_str(), target.c_str()) != 0) return Abandon(-1, temp);
  SyncDirectory(DirectoryOf(target));
  return true;
}

bool CreateFileAtomically(const std::string& path, const void* data, size_t size, mode_t mode) {
  if (path.empty() || (data == nullptr && size != 0)) {
    errno = EINVAL;
    return false;
  }
  std::string temp;
  if (!WriteTemporary(path, data, size, mode & 07777 & ~CurrentUmask(), &temp)) return false;
  // link() takes the name only when nothing has it, so a file that appeared
  // meanwhile is left alone.
  const bool linked = link(temp.c_str(), path.c_str()) == 0;
  const int saved = errno;
  unlink(temp.c_str());
  if (!linked) {
    errno = saved;
    return false;
  }
  SyncDirectory(DirectoryOf(path));
  return true;
}

}  // namespace platform
