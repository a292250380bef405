// Samples for the tests, made and read through libsealcore's two exports
// (the library's own encoder and decoder, not the code under test), and a
// temporary folder to hold them.
#ifndef PASSWORD_CHANGE_TESTS_SAMPLE_FILES_H
#define PASSWORD_CHANGE_TESTS_SAMPLE_FILES_H

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sealcore.h"

namespace testing_samples {

// The bytes of a sample for |name| with password |pin| (bytes, copied
// whole) and a small image.
std::string EncodeSample(const std::string& name, const std::string& pin);
// The decoded record, or null when QENExtractSignInfo refuses the bytes.
std::unique_ptr<SignInfoRecord> DecodeSample(const std::string& bytes);

// The record's password, up to its first zero byte.
std::string PinOf(const SignInfoRecord& record);
// The names in |folder|, sorted.
std::vector<std::string> Entries(const std::filesystem::path& folder);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// A fresh folder below the system's temporary folder, removed with
// everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_samples

#endif
