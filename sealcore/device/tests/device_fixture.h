// Small file helpers for the tests that work on the credentials
// make_tokens.sh makes; where those lie comes from
// test_support/device_fixtures.h. (Shell helpers for POSIX systems are in
// device_shell.h.)
#ifndef SEALCORE_DEVICE_TESTS_DEVICE_FIXTURE_H
#define SEALCORE_DEVICE_TESTS_DEVICE_FIXTURE_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

using ByteVector = std::vector<unsigned char>;

inline ByteVector ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const ByteVector& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Makes the folder |path| and the folders above it that are missing; false
// when that fails.
inline bool MakeFolders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return !error;
}

#endif
