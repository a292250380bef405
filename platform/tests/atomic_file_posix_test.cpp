// The atomic-file cases that need what only POSIX systems have: the umask
// and permission bits, owners, symbolic links made by anyone, FIFOs and
// devices, fork, and file-size limits.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "atomic_file_fixture.h"
#include "platform/atomic_file.h"
#include "platform/file_access.h"
#include "scratch_folder.h"

namespace {
namespace fs = std::filesystem;
using platform_test::AtomicFile;
using platform_test::Get;
using platform_test::Put;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST_F(AtomicFile, NewFilesTakeTheModeLessTheUmask) {
  const mode_t old_mask = umask(022);
  ASSERT_TRUE(platform::CreateFileAtomically(Path("new.sign"), "x", 1, 0600));
  ASSERT_TRUE(platform::CreateFileAtomically(Path("open.txt"), "x", 1, 0666));
  ASSERT_TRUE(platform::CreateOrReplaceFileAtomically(Path("other.sign"), "x", 1, 0600));
  umask(old_mask);
  EXPECT_EQ(ModeOf(Path("new.sign")), 0600u);
  EXPECT_EQ(ModeOf(Path("open.txt")), 0644u);
  EXPECT_EQ(ModeOf(Path("other.sign")), 0600u);
}

TEST_F(AtomicFile, ReplacementKeepsTheMode) {
  Put(dir_ / "a.sign", std::string(5000, 'o'));
  ASSERT_EQ(chmod(Path("a.sign").c_str(), 0640), 0);
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("a.sign"), "new", 3));
  EXPECT_EQ(ModeOf(Path("a.sign")), 0640u);
  ASSERT_EQ(chmod(Path("a.sign").c_str(), 0664), 0);
  ASSERT_TRUE(platform::CreateOrReplaceFileAtomically(Path("a.sign"), nullptr, 0, 0600));
  EXPECT_EQ(ModeOf(Path("a.sign")), 0664u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.sign"});
}

// A link that points nowhere still takes the name.
TEST_F(AtomicFile, CreateRefusesADanglingLink) {
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);
  errno = 0;
  EXPECT_FALSE(platform::CreateFileAtomically(Path("dangling"), "x", 1, 0600));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"dangling"});
}

// Nothing but a regular file is replaced; what stands there is never opened.
TEST_F(AtomicFile, ReplacesNoLinkFifoOrDevice) {
  ASSERT_EQ(symlink("nowhere", Path("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0666), 0);
  // A reader is waiting, so a write-open of the FIFO would succeed at once.
  const int reader = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::vector<std::pair<std::string, int>> cases = {{"dangling", EINVAL}, {"fifo", EINVAL}};
  // A copy of the null device, which only root may make.
  if (mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    cases.push_back({"null", EINVAL});
  }
  for (const auto& [name, error] : cases) ExpectReplacementRefused(name, error);
  close(reader);
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  if (cases.size() == 3) {
    EXPECT_TRUE(fs::is_character_file(dir_ / "null"));
  }
  EXPECT_EQ(Entries().size(), cases.size());
}

// Root rewriting another user's file must leave it theirs.
TEST_F(AtomicFile, ReplacementKeepsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can hand a file to another user";
  const std::string file = Path("a.sign");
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
      if (!staged.Stage(Path(name), nullptr)) _exit(1);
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
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("link.sign"), "new", 3));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.sign"));
  EXPECT_EQ(Get(real), "new");
}

// A write that fails halfway (the file-size limit stands in for a full disk;
// it holds for root too) must leave the old content and no temporary file.
TEST_F(AtomicFile, FailedWriteLeavesOldContent) {
  const std::string file = Path("a.sign");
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

}  // namespace
