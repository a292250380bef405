#include "platform/atomic_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/sealkit-atomic-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void Put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string Get(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Names in the folder, so that a temporary file left behind is seen.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(AtomicFile, CreatesNewFilesOnlyAndLeavesNoTemporary) {
  const std::string content = "sample bytes";
  const mode_t old_mask = umask(022);
  ASSERT_TRUE(
      platform::CreateFileAtomically(dir_ / "new.sign", content.data(), content.size(), 0600));
  ASSERT_TRUE(platform::CreateFileAtomically(dir_ / "open.txt", content.data(), 0, 0666));
  umask(old_mask);
  EXPECT_EQ(Get(dir_ / "new.sign"), content);
  EXPECT_EQ(Get(dir_ / "open.txt"), "");
  struct stat st;
  ASSERT_EQ(stat((dir_ / "new.sign").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat((dir_ / "open.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  // Every kind of taken name is refused and left as it was.
  Put(dir_ / "old.sign", "old");
  ASSERT_EQ(symlink("nowhere", (dir_ / "dangling").c_str()), 0);
  ASSERT_EQ(mkdir((dir_ / "folder").c_str(), 0755), 0);
  for (const char* name : {"old.sign", "dangling", "folder", "new.sign"}) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_FALSE(platform::CreateFileAtomically(dir_ / name, "x", 1, 0600));
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_EQ(Get(dir_ / "old.sign"), "old");
  EXPECT_FALSE(fs::exists(dir_ / "dangling"));  // still points nowhere
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"dangling", "folder", "new.sign", "old.sign", "open.txt"}));
  errno = 0;
  EXPECT_FALSE(platform::CreateFileAtomically(dir_ / "missing" / "a", "x", 1, 0600));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(AtomicFile, ReplacesContentKeepsModeAndLeavesNoTemporary) {
  fs::path file = dir_ / "a.sign";
  Put(file, std::string(5000, 'o'));
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  const std::string fresh = "new content";
  ASSERT_TRUE(platform::ReplaceFileAtomically(file, fresh.data(), fresh.size()));
  EXPECT_EQ(Get(file), fresh);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.sign"});
}

TEST_F(AtomicFile, CreatesMissingFileAndWritesEmptyContent) {
  fs::path file = dir_ / "new.sign";
  ASSERT_TRUE(platform::ReplaceFileAtomically(file, "xy", 2));
  EXPECT_EQ(Get(file), "xy");
  ASSERT_TRUE(platform::ReplaceFileAtomically(file, nullptr, 0));
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(AtomicFile, SymbolicLinkKeepsPointingAtTheRewrittenFile) {
  fs::create_directory(dir_ / "real");
  fs::path real = dir_ / "real" / "s.sign";
  Put(real, "old");
  fs::create_symlink(real, dir_ / "link.sign");
  ASSERT_TRUE(platform::ReplaceFileAtomically(dir_ / "link.sign", "new", 3));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.sign"));
  EXPECT_EQ(Get(real), "new");
}

// A write that fails halfway (the file-size limit stands in for a full disk;
// it holds for root too) must leave the old content and no temporary file.
TEST_F(AtomicFile, FailedWriteLeavesOldContent) {
  fs::path file = dir_ / "a.sign";
  const std::string old(3000, 'o');
  Put(file, old);
  const std::string fresh(8192, 'n');

  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  errno = 0;
  bool ok = platform::ReplaceFileAtomically(file, fresh.data(), fresh.size());
  int error = errno;
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(Get(file), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.sign"});
}

TEST_F(AtomicFile, RefusedArguments) {
  struct Case {
    const char* name;
    std::string path;
    const void* data;
    size_t size;
    int error;
  } cases[] = {
      {"missing folder", (dir_ / "none" / "a.sign").string(), "x", 1, ENOENT},
      {"empty path", "", "x", 1, EINVAL},
      {"null data with a size", (dir_ / "a.sign").string(), nullptr, 1, EINVAL},
  };
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_FALSE(platform::ReplaceFileAtomically(c.path, c.data, c.size)) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
  }
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
