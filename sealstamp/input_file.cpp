#include "input_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sealstamp {

namespace {

// Closes a descriptor on every way out.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  ~FdCloser() { close(fd_); }

 private:
  int fd_;
};

}  // namespace

bool ReadInputFile(const char* path, std::string* bytes, platform::FileId* id) {
  const int fd = platform::OpenRegularFileForReading(path);
  if (fd < 0) return false;
  FdCloser closer(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0 || !platform::IdOfOpenFile(fd, id)) return false;
  // The size only sizes the first read; a file that grows or shrinks
  // meanwhile is read to its end as it then is.
  std::string data;
  data.resize(static_cast<size_t>(info.st_size) + 1);
  size_t used = 0;
  for (;;) {
    if (used == data.size()) data.resize(data.size() * 2);
    const ssize_t got = read(fd, &data[used], data.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  data.resize(used);
  *bytes = std::move(data);
  return true;
}

}  // namespace sealstamp
