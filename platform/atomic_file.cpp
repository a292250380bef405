/*
 * The three public calls differ only in the StageOptions they pass to WriteStaged. WriteStaged
 * checks its arguments, stages a file beside the target, writes all the bytes to it and commits
 * it; an early return leaves the uncommitted file to StagedFile.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <string>

#include "platform/file_access.h"

namespace platform {
namespace {

bool WriteStaged(const std::string& path, const void* data, size_t size,
                 const StageOptions& options) {
  // Rejected before anything is created, with errno set to EINVAL.
  if (path.empty() || (data == nullptr && size != 0)) {
    errno = EINVAL;
    return false;
  }
  StagedFile staged;
  if (!staged.Stage(path, options)) return false;
  if (!WriteAll(staged.fd(), data, size)) return false;  // the destructor discards it
  return staged.Commit();
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size) {
  StageOptions options;
  options.policy = StagePolicy::kReplaceOnly;
  return WriteStaged(path, data, size, options);
}

bool CreateFileAtomically(const std::string& path, const void* data, size_t size, mode_t mode) {
  StageOptions options;
  options.policy = StagePolicy::kCreateOnly;
  options.new_file_mode = mode;
  return WriteStaged(path, data, size, options);
}

bool CreateOrReplaceFileAtomically(const std::string& path, const void* data, size_t size,
                                   mode_t mode) {
  StageOptions options;
  options.new_file_mode = mode;
  return WriteStaged(path, data, size, options);
}

}  // namespace platform
