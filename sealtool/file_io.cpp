#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command_line.h"

namespace sealtool {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

Failure FileFailure(const std::string& path, int error) {
  return Failure(DisplayName(path) + ": " + std::strerror(error));
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

std::string DisplayName(const std::string& path) {
  return path == "-" ? std::string("standard input/output") : path;
}

Bytes ReadInput(const std::string& path, size_t max_size, const std::string& what) {
  const bool from_stdin = path == "-";
  int fd = from_stdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileFailure(path, errno);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    if (!from_stdin) close(fd);
    throw FileFailure(path, EISDIR);
  }
  Bytes data;
  int error = 0;
  for (;;) {
    const size_t old_size = data.size();
    data.resize(old_size + kReadChunk);
    ssize_t n = read(fd, data.data() + old_size, kReadChunk);
    if (n < 0 && errno == EINTR) {
      data.resize(old_size);
      continue;
    }
    if (n < 0) error = errno;
    data.resize(old_size + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n <= 0 || data.size() > max_size) break;
  }
  if (!from_stdin) close(fd);
  if (error != 0) throw FileFailure(path, error);
  if (data.size() > max_size) {
    throw Failure(DisplayName(path) + ": the " + what + " is over " + std::to_string(max_size) +
                  " bytes");
  }
  return data;
}

void CheckOutput(const std::string& path, Overwrite overwrite) {
  if (path == "-" || overwrite == Overwrite::kReplace) return;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    throw Failure(path + ": exists already; use --force to replace it");
  }
}

void WriteOutput(const std::string& path, const unsigned char* data, size_t size,
                 Overwrite overwrite, bool private_file) {
  if (path == "-") {
    if (!WriteAll(STDOUT_FILENO, data, size)) throw FileFailure(path, errno);
    return;
  }
  CheckOutput(path, overwrite);
  const std::string folder = FolderOf(path);
  std::string temp = folder + "/.sealtool-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw FileFailure(path, errno);
  const mode_t mode = private_file ? 0600 : (0666 & ~CurrentUmask());
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, data, size) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok) {
    if (overwrite == Overwrite::kReplace) {
      ok = rename(temp.c_str(), path.c_str()) == 0;
      error = errno;
    } else {
      // link() refuses an existing name, so a file that appeared since the
      // check is not replaced.
      ok = link(temp.c_str(), path.c_str()) == 0;
      error = errno;
      unlink(temp.c_str());
      if (!ok && error == EEXIST) {
        throw Failure(path + ": exists already; use --force to replace it");
      }
    }
  }
  if (!ok) {
    unlink(temp.c_str());
    throw FileFailure(path, error);
  }
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace sealtool
