// Small helpers to fill a test's folder (test_support::MakeTempFolder makes
// it) and look into it.
#ifndef SEALKIT_PLATFORM_TESTS_SCRATCH_FOLDER_H
#define SEALKIT_PLATFORM_TESTS_SCRATCH_FOLDER_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_support/temp_folder.h"

namespace platform_test {

namespace fs = std::filesystem;

inline void Put(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string Get(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The names in |folder|, sorted, so that a temporary file left behind is
// seen.
inline std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes |p| read-only: no write permission bit on POSIX systems, the
// read-only attribute on Windows.
inline void MakeReadOnly(const fs::path& p) {
  fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

}  // namespace platform_test

#endif
