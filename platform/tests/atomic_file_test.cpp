#include "platform/atomic_file.h"

#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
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

// A replacement never makes a file that is not there (a sample that went
// away must not come back with default permissions); creating or replacing
// does, and writes empty content too.
TEST_F(AtomicFile, ReplaceNeedsTheFileCreateOrReplaceMakesIt) {
  fs::path file = dir_ / "new.sign";
  errno = 0;
  EXPECT_FALSE(platform::ReplaceFileAtomically(file, "xy", 2));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(Entries().empty());
  const mode_t old_mask = umask(022);
  ASSERT_TRUE(platform::CreateOrReplaceFileAtomically(file, "xy", 2, 0600));
  umask(old_mask);
  EXPECT_EQ(Get(file), "xy");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(chmod(file.c_str(), 0664), 0);
  ASSERT_TRUE(platform::CreateOrReplaceFileAtomically(file, nullptr, 0, 0600));
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write | fs::perms::others_read);
  ASSERT_TRUE(platform::ReplaceFileAtomically(file, "z", 1));
  EXPECT_EQ(Get(file), "z");
  EXPECT_EQ(Entries(), std::vector<std::string>{"new.sign"});
}

// Only regular files are replaced, and one without a write bit not even by
// root; what stands there is left exactly as it was, never opened.
TEST_F(AtomicFile, ReplacesRegularWritableFilesOnly) {
  Put(dir_ / "readonly.sign", "ro");
  ASSERT_EQ(chmod((dir_ / "readonly.sign").c_str(), 0444), 0);
  ASSERT_EQ(symlink("nowhere", (dir_ / "dangling").c_str()), 0);
  ASSERT_EQ(mkdir((dir_ / "folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0666), 0);
  // A reader is waiting, so a write-open of the FIFO would succeed at once.
  const int reader = open((dir_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::vector<std::pair<std::string, int>> cases = {
      {"readonly.sign", EACCES}, {"dangling", EINVAL}, {"folder", EISDIR}, {"fifo", EINVAL}};
  // A copy of the null device, which only root may make.
  if (mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    cases.push_back({"null", EINVAL});
  }
  for (const auto& [name, error] : cases) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_FALSE(platform::ReplaceFileAtomically(dir_ / name, "new", 3));
    EXPECT_EQ(errno, error);
    errno = 0;
    EXPECT_FALSE(platform::CreateOrReplaceFileAtomically(dir_ / name, "new", 3, 0600));
    EXPECT_EQ(errno, error);
  }
  close(reader);
  EXPECT_EQ(Get(dir_ / "readonly.sign"), "ro");
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  if (cases.size() == 5) {
    EXPECT_TRUE(fs::is_character_file(dir_ / "null"));
  }
  EXPECT_EQ(Entries().size(), cases.size());
}

// Root rewriting another user's file must leave it theirs.
TEST_F(AtomicFile, ReplacementKeepsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can hand a file to another user";
  fs::path file = dir_ / "a.sign";
  Put(file, "old");
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  ASSERT_EQ(chown(file.c_str(), 4321, 4322), 0);
  ASSERT_TRUE(platform::ReplaceFileAtomically(file, "new", 3));
  ASSERT_TRUE(platform::CreateOrReplaceFileAtomically(file, "newer", 5, 0666));
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Get(file), "newer");
}

// A process killed while it writes leaves the target as it was and no copy
// of what it was writing (the new file has no name until it is complete).
TEST_F(AtomicFile, KilledWriterLeavesNothingBehind) {
  Put(dir_ / "a.sign", "old");
  for (const char* name : {"a.sign", "new.sign"}) {
    SCOPED_TRACE(name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::StagedFile staged;
      if (!staged.Stage((dir_ / name).string(), nullptr)) _exit(1);
      if (write(staged.fd(), "half", 4) != 4) _exit(1);
      raise(SIGKILL);
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Entries(), std::vector<std::string>{"a.sign"});
    EXPECT_EQ(Get(dir_ / "a.sign"), "old");
  }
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
