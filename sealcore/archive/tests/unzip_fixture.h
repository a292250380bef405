// What the unzip tests of every system share: source files beside the work
// directory, and the check that an extraction reproduced them.
#ifndef SEALCORE_ARCHIVE_TESTS_UNZIP_FIXTURE_H
#define SEALCORE_ARCHIVE_TESTS_UNZIP_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive_harness.h"

namespace archive_test {

class UnzipTest : public ScratchTest {
 protected:
  // Source files live beside the work directory, in root_/src.
  std::string Src(const std::string& rel) { return root_ + "/src/" + rel; }

  void MakeSource(const std::string& rel, const std::string& data, time_t mtime) {
    std::filesystem::create_directories(std::filesystem::path(Src(rel)).parent_path());
    WriteFile(Src(rel), data);
    SetMtime(Src(rel), mtime);
  }

  // Every file below |src| must be in the work directory with the same
  // bytes and, to DOS precision, the same modification time.
  void ExpectExtractedLike(const std::string& src) {
    for (const auto& rel : Tree(src)) {
      SCOPED_TRACE(rel);
      if (rel.back() == '/') {
        EXPECT_TRUE(std::filesystem::is_directory(rel));
        continue;
      }
      ASSERT_TRUE(std::filesystem::is_regular_file(rel));
      EXPECT_EQ(ReadFile(rel), ReadFile(src + "/" + rel));
      EXPECT_LE(std::llabs(static_cast<long long>(Mtime(rel) - Mtime(src + "/" + rel))), 2);
    }
  }
  void ExpectExtractedLikeSource() { ExpectExtractedLike(root_ + "/src"); }

  void MakeSourceTree() {
    MakeSource("top.txt", "top level\n", kSummer);
    MakeSource("empty.txt", "", kWinter);
    MakeSource("a/b/c/deep.txt", MixedBytes(200000, 5), kWinter);
    MakeSource("a/b/stored.bin", MixedBytes(70000, 6), kSummer);
    MakeSource("a/other/empty.bin", "", kSummer);
  }
};

// Archives made by the test whose entries fail in every way a user can meet.
class DamagedArchiveTest : public UnzipTest {};

// Archives that try to write outside the current directory.
class HostileArchiveTest : public UnzipTest {};

}  // namespace archive_test

#endif
