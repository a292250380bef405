#include "test_support/temp_folder.h"

#include <random>
#include <system_error>

namespace test_support {

std::filesystem::path MakeTempFolder(const std::string& prefix) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937 rng(seed());
  std::error_code error;
  // create_directory reports false for a name that exists; a clash with a
  // folder of another test only means another draw.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 10; ++i) name += kLetters[rng() % (sizeof kLetters - 1)];
    const std::filesystem::path folder = base / name;
    if (std::filesystem::create_directory(folder, error)) return folder;
    if (error) break;
  }
  if (!error) error = std::make_error_code(std::errc::file_exists);
  throw std::filesystem::filesystem_error("no new temporary folder", base, error);
}

}  // namespace test_support
