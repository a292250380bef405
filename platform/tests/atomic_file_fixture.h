// The atomic-file tests run in a fresh folder of their own.
#ifndef SEALKIT_PLATFORM_TESTS_ATOMIC_FILE_FIXTURE_H
#define SEALKIT_PLATFORM_TESTS_ATOMIC_FILE_FIXTURE_H

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "scratch_folder.h"

namespace platform_test {

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test_support::MakeTempFolder("sealkit-atomic-"); }
  void TearDown() override {
    std::error_code ignored;
    // Read-only files would stop the removal on Windows.
    for (const auto& e : fs::directory_iterator(dir_, ignored)) {
      if (!e.is_symlink()) {
        fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(dir_);
  }

  // |name| in the folder, as the narrow path the functions take.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> Entries() const { return platform_test::Entries(dir_); }

  // Both replacing calls refuse |name| with |error| in errno.
  void ExpectReplacementRefused(const std::string& name, int error) const {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_FALSE(platform::ReplaceFileAtomically(Path(name), "new", 3));
    EXPECT_EQ(errno, error);
    errno = 0;
    EXPECT_FALSE(platform::CreateOrReplaceFileAtomically(Path(name), "new", 3, 0600));
    EXPECT_EQ(errno, error);
  }

  fs::path dir_;
};

}  // namespace platform_test

#endif
