// The file-access tests run in a fresh directory "work" inside a fresh
// "outside" directory, so that a write that escapes the current directory
// can be seen.
#ifndef SEALKIT_PLATFORM_TESTS_FILE_ACCESS_FIXTURE_H
#define SEALKIT_PLATFORM_TESTS_FILE_ACCESS_FIXTURE_H

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/file_access.h"
#include "scratch_folder.h"

namespace platform_test {

class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    outside_ = test_support::MakeTempFolder("sealkit-file-access-");
    fs::create_directory(outside_ / "work");
    fs::current_path(outside_ / "work");
  }
  void TearDown() override {
    fs::current_path(saved_);
    std::error_code ignored;
    // Read-only files would stop the removal on Windows.
    for (const auto& e : fs::recursive_directory_iterator(outside_, ignored)) {
      if (!e.is_symlink()) {
        fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(outside_);
  }

  static int Open(const std::string& path, bool make) {
    std::string failed;
    return platform::OpenBelowCurrentDirectory(path, make, &failed);
  }

  // A path whose make-open must fail, and the directory level the chain
  // walk must name for it ("" for none).
  struct FailedOpen {
    const char* path;
    const char* failed;
  };
  static void ExpectFailedOpens(std::initializer_list<FailedOpen> cases) {
    for (const FailedOpen& c : cases) {
      std::string failed;
      errno = 0;
      EXPECT_EQ(platform::OpenBelowCurrentDirectory(c.path, true, &failed), -1) << c.path;
      EXPECT_NE(errno, 0) << c.path;
      EXPECT_EQ(failed, c.failed) << c.path;
    }
  }

  fs::path saved_;
  fs::path outside_;
};

}  // namespace platform_test

#endif
