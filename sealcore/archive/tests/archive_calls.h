// QENZip's and QENUnzip's work through the core functions, each call run in
// a child process (CaptureStdout) and what it printed returned; and the
// checks every failing zip call gets.
#ifndef SEALCORE_ARCHIVE_TESTS_ARCHIVE_CALLS_H
#define SEALCORE_ARCHIVE_TESTS_ARCHIVE_CALLS_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive_harness.h"
#include "archive/unzip_archive.h"
#include "archive/zip_file.h"

namespace archive_test {

inline std::string Zip(const std::string& file, const std::string& archive,
                       ChildLimits limits = {}) {
  return CaptureStdout(
      [&] {
        sealcore::ZipFile(file.c_str(), archive.c_str());
        return 0;
      },
      limits);
}

inline std::string Unzip(const std::string& archive, ChildLimits limits = {}) {
  return CaptureStdout(
      [&] {
        sealcore::UnzipArchive(archive.c_str());
        return 0;
      },
      limits);
}

// A zip call that must fail: what it prints, and the name of an archive
// put there before it (or nullptr), which must keep its bytes.
struct ZipFailure {
  const char* label;
  std::string file;
  std::string archive;
  std::string lines;
  const char* old;
};

// Runs each case in the current directory; every failure must leave the
// directory as it was.
inline void ExpectZipFailures(const std::vector<ZipFailure>& cases, ChildLimits limits = {}) {
  for (const ZipFailure& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.old) WriteFile(c.old, "the old archive");
    const auto before = Tree(".");
    EXPECT_EQ(Zip(c.file, c.archive, limits), c.lines);
    EXPECT_EQ(Tree("."), before);
    if (c.old) {
      EXPECT_EQ(ReadFile(c.old), "the old archive");
    }
  }
}

}  // namespace archive_test

#endif
