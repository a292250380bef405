/*
 * Classifies a path with lstat and stat, and standard input with fstat.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "path_kind.h"

namespace sealtool {

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return PathKind::kNone;
  // Here lstat found a name that stat cannot follow: a dangling link.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return PathKind::kOther;
  return PathKind::kRegular;
}

bool StandardInputIsFolder() {
  struct stat st;
  return fstat(STDIN_FILENO, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace sealtool
