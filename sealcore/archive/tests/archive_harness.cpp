/*
 * Implements the parts of the archive test harness that do not depend on the system: the
 * scratch-directory fixture, access to the build-time fixture archives, file helpers, directory
 * listing and the test-data generator. SetUp enters Eastern time, fixes the fixtures' absolute
 * path and then creates a temporary root with a work directory that it moves into. TearDown leaves
 * Eastern time, returns to the saved directory and removes the root.
 */
#include "archive_harness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "test_support/eastern_time.h"
#include "test_support/temp_folder.h"

namespace archive_test {
namespace {

namespace fs = std::filesystem;

// The fixtures' folder as an absolute path, taken before any test changes
// the current directory (under wine a path from the build, "/..." on drive
// Z:, must keep its drive once the current directory lies on C:).
const fs::path& FixtureFolder() {
  static const fs::path folder = fs::absolute(SEALKIT_ARCHIVE_FIXTURES);
  return folder;
}

}  // namespace

void ScratchTest::SetUp() {
  // Known before any assertion can end SetUp, since TearDown goes back to it.
  saved_cwd_ = fs::current_path().string();
  std::string why;
  ASSERT_TRUE(test_support::EnterEasternTime(&why)) << why;
  // Called only to fix the path while the current directory is still saved_cwd_.
  FixtureFolder();
  // canonical resolves links and relative parts, and generic_string puts "/" between parts.
  root_ = fs::canonical(test_support::MakeTempFolder("sealkit-archive-")).generic_string();
  work_ = root_ + "/work";
  ASSERT_TRUE(fs::create_directory(work_));
  fs::current_path(work_);
}

void ScratchTest::TearDown() {
  test_support::LeaveEasternTime();
  fs::current_path(saved_cwd_);
  std::error_code ignored;
  // Skipped when SetUp stopped before root_ was set. Errors are ignored so that cleanup cannot
  // fail the test.
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

std::string FixturePath(const std::string& name) {
  return (FixtureFolder() / name).generic_string();
}

void CopyFixture(const std::string& name, const std::string& to) {
  std::error_code error;
  // An empty |to| copies the fixture under its own name into the current directory.
  fs::copy_file(FixtureFolder() / name, to.empty() ? name : to,
                fs::copy_options::overwrite_existing, error);
  ASSERT_FALSE(error) << name << ": " << error.message();
}

std::string FixtureText(const std::string& name) {
  std::string text = ReadFile(FixturePath(name));
  // ReadFile returns "" for a missing file, so an empty fixture counts as absent.
  EXPECT_FALSE(text.empty()) << "no fixture " << name;
  return text;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, and the error_code overload keeps a missing path from
  // throwing.
  return fs::exists(fs::symlink_status(path, error));
}

std::set<std::string> Tree(const std::string& dir) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    std::string rel = it->path().lexically_relative(dir).generic_string();
    if (it->is_directory() && !it->is_symlink()) rel += "/";
    out.insert(rel);
  }
  return out;
}

std::string MixedBytes(size_t size, unsigned seed) {
  static const char* const kWords[] = {"seal ",  "sample ",    "signer ",       "certificate ",
                                       "image ", "<SignInfo>", "</SignInfo>\n", "0123456789 "};
  std::mt19937 rng(seed);
  std::string out;
  out.reserve(size);
  while (out.size() < size) {
    // Cases 2 and 3 both fall to noise, so noise is chosen about half the time.
    switch (rng() % 4) {
      case 0:  // text
        for (int i = 0; i < 64; ++i) out += kWords[rng() % 8];
        break;
      case 1:  // a run
        // One random byte repeated 512 to 2559 times.
        out.append(512 + rng() % 2048, static_cast<char>(rng()));
        break;
      default:  // noise
        for (int i = 0; i < 1024; ++i) out += static_cast<char>(rng());
        break;
    }
  }
  // The last chunk overshoots |size| and is cut back. A size of 0 gives "".
  out.resize(size);
  return out;
}

}  // namespace archive_test
