// QENZip's and QENUnzip's work through the core functions, each call run in
// a child process (CaptureStdout) and what it printed returned.
#ifndef SEALCORE_ARCHIVE_TESTS_ARCHIVE_CALLS_H
#define SEALCORE_ARCHIVE_TESTS_ARCHIVE_CALLS_H

#include <string>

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

}  // namespace archive_test

#endif
