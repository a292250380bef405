#include "file_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command_line.h"
#include "path_kind.h"
#include "platform/atomic_file.h"
#include "platform/file_access.h"

namespace sealtool {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

Failure FileFailure(const std::string& path, int error) {
  return Failure(DisplayName(path) + ": " + std::strerror(error));
}

// --force never destroys a device, a FIFO or a link that leads nowhere.
Failure NotRegularFailure(const std::string& path) {
  return Failure(path + ": not a regular file (a device, a FIFO, a folder or a link to nothing); " +
                 "--force replaces regular files only");
}

Failure ReplaceFailure(const std::string& path, int error) {
  switch (error) {
    case EINVAL:
    case EISDIR:
      return NotRegularFailure(path);
    case EACCES:
      return Failure(path + ": " + std::strerror(error) +
                     " (a read-only file is not replaced, and its folder must be writable)");
    case EPERM:
      return Failure(path + ": its owner or group could not be kept, so it was not replaced");
    default:
      return FileFailure(path, error);
  }
}

}  // namespace

std::string DisplayName(const std::string& path) {
  return path == "-" ? std::string("standard input") : path;
}

Bytes ReadInput(const std::string& path, size_t max_size, const std::string& what) {
  const bool from_stdin = path == "-";
  // Only regular files are read from a name: a FIFO or a device could make
  // the open or the reads wait for ever.
  const int fd = from_stdin ? STDIN_FILENO : platform::OpenRegularFileForReading(path.c_str());
  if (fd < 0 && errno == EINVAL) {
    throw Failure(path + ": not a regular file (only regular files are read)");
  }
  if (fd < 0) throw FileFailure(path, errno);
  if (from_stdin && StandardInputIsFolder()) throw FileFailure(path, EISDIR);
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
  if (path == "-") return;
  const PathKind kind = KindOfPath(path);
  if (kind == PathKind::kNone) return;
  if (overwrite == Overwrite::kRefuse) {
    throw Failure(path + ": exists already; use --force to replace it");
  }
  // Followed through links: a link to a regular file is fine, and stays.
  if (kind != PathKind::kRegular) throw NotRegularFailure(path);
}

void WriteOutput(const std::string& path, const unsigned char* data, size_t size,
                 Overwrite overwrite, bool private_file) {
  if (path == "-") {
    if (!platform::WriteAll(STDOUT_FILENO, data, size)) {
      throw Failure(std::string("standard output: ") + std::strerror(errno));
    }
    return;
  }
  const mode_t mode = private_file ? 0600 : 0666;
  if (overwrite == Overwrite::kRefuse) {
    if (platform::CreateFileAtomically(path, data, size, mode)) return;
    if (errno == EEXIST) throw Failure(path + ": exists already; use --force to replace it");
    throw FileFailure(path, errno);
  }
  // An existing file keeps its owner, group and permission bits; a link keeps
  // pointing at it.
  if (platform::CreateOrReplaceFileAtomically(path, data, size, mode)) return;
  throw ReplaceFailure(path, errno);
}

}  // namespace sealtool
