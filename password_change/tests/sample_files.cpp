/*
 * Builds and reads samples through libsealcore directly and reads and writes whole files. It also
 * gives each test a private temporary folder, which its destructor empties of whatever the test
 * left in it.
 */
#include "sample_files.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "test_support/temp_folder.h"

namespace testing_samples {

std::string EncodeSample(const std::string& name, const std::string& pin) {
  auto record = std::make_unique<SignInfoRecord>();
  // Zeroing first means the name and PIN copied below, each at most one byte short of its field,
  // always end in a zero.
  std::memset(record.get(), 0, sizeof *record);
  std::strncpy(record->UserName, name.c_str(), SEALCORE_NAME_SIZE - 1);
  std::memcpy(record->PIN, pin.data(), std::min(pin.size(), sizeof record->PIN - 1));
  // A fixed 50-byte image with values 1 to 246, so the record holds more than a name and a PIN.
  for (int i = 0; i < 50; ++i) record->Image[i] = static_cast<unsigned char>(i * 5 + 1);
  record->ImageLength = 50;
  record->ImageWidth = 40;
  record->ImageHeight = 30;
  // 64 KiB is twice the 32 KiB a full record needs; length comes back as the bytes actually
  // written.
  std::vector<unsigned char> out(64 * 1024);
  int length = static_cast<int>(out.size());
  if (QENCreateSIGN(record.get(), out.data(), &length) != QEN_SIGN_OK) {
    throw std::runtime_error("QENCreateSIGN");
  }
  return std::string(out.begin(), out.begin() + length);
}

std::string PinOf(const SignInfoRecord& record) {
  // strnlen stops at the field's end even when the field holds no zero byte.
  return std::string(record.PIN, strnlen(record.PIN, sizeof record.PIN));
}

std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<SignInfoRecord> DecodeSample(const std::string& bytes) {
  auto record = std::make_unique<SignInfoRecord>();
  std::memset(record.get(), 0, sizeof *record);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // Only a result of exactly 1 counts as decoded here.
  if (QENExtractSignInfo(data, static_cast<int>(bytes.size()), record.get()) != 1) return nullptr;
  return record;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TempFolder::TempFolder() : path_(test_support::MakeTempFolder("sealkit-password-")) {}

TempFolder::~TempFolder() {
  // A test may leave read-only files and folders behind, which Windows would
  // not delete.
  namespace fs = std::filesystem;
  std::error_code ignored;
  // The folder itself comes first, so its entries can be listed and removed.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  std::error_code walk;
  for (fs::recursive_directory_iterator it(path_, walk), end; !walk && it != end;
       it.increment(walk)) {
    // Never through a link, whose target may lie outside the folder.
    if (it->is_symlink(ignored)) continue;
    fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add, ignored);
  }
  // Errors are ignored so that the destructor never throws and a failed clean-up does not fail the
  // test.
  fs::remove_all(path_, ignored);
}

}  // namespace testing_samples
