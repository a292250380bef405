// The atomic-file tests run in a fresh folder of their own.
#ifndef SEALKIT_PLATFORM_TESTS_ATOMIC_FILE_FIXTURE_H
#define SEALKIT_PLATFORM_TESTS_ATOMIC_FILE_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "scratch_folder.h"

namespace platform_test {

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeScratchFolder("sealkit-atomic-"); }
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

  fs::path dir_;
};

}  // namespace platform_test

#endif
