// The file-access cases that need what only POSIX systems have: symbolic
// links made by anyone, FIFOs, devices, the umask and permission bits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "file_access_fixture.h"
#include "platform/file_access.h"
#include "scratch_folder.h"

namespace {
namespace fs = std::filesystem;
using platform_test::FileAccess;
using platform_test::Get;
using platform_test::Put;

TEST_F(FileAccess, ModesFollowTheUmask) {
  // 027 clears group write and every bit for others: 0777 & ~027 = 0750 and 0666 & ~027 = 0640,
  // the directory and file modes checked below.
  const mode_t old = umask(027);
  const int fd = Open("d/f.txt", true);
  // The old mask is restored before any assertion can return early, so later tests do not run
  // under 027.
  umask(old);
  ASSERT_GE(fd, 0);
  close(fd);
  struct stat st {};
  ASSERT_EQ(stat("d", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  ASSERT_EQ(stat("d/f.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileAccess, NeverFollowsASymbolicLink) {
  Put(outside_ / "victim.txt", "precious");
  fs::create_directory_symlink(outside_, "up");
  fs::create_symlink(outside_ / "victim.txt", "victim.txt");
  fs::create_symlink(outside_ / "nowhere.txt", "dangling.txt");
  fs::create_directory("real");
  // inner points at a folder inside work, so what is refused is the link itself, not where it
  // leads.
  fs::create_directory_symlink("real", "inner");  // even one that stays inside

  for (const char* path :
       {"up/escape.txt", "up/new/escape.txt", "victim.txt", "dangling.txt", "inner/x.txt"}) {
    // With and without directory making, every path that passes through or ends at a link must
    // fail.
    for (bool make : {false, true}) {
      EXPECT_EQ(Open(path, make), -1) << path;
    }
  }
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("up/newdir"), -1);
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("up/newdir/"), -1);
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("up/x/y/", true), -1);

  EXPECT_EQ(Get(outside_ / "victim.txt"), "precious");
  EXPECT_FALSE(fs::exists(outside_ / "escape.txt"));
  EXPECT_FALSE(fs::exists(outside_ / "new"));
  EXPECT_FALSE(fs::exists(outside_ / "newdir"));
  EXPECT_FALSE(fs::exists(outside_ / "x"));
  EXPECT_FALSE(fs::exists(outside_ / "nowhere.txt"));
  // real stays empty, so nothing was written through inner either.
  EXPECT_TRUE(fs::is_empty("real"));
}

// A link counts as a level that cannot be entered.
TEST_F(FileAccess, NamesTheFirstDirectoryBehindALink) {
  fs::create_directory("d");
  fs::create_symlink(outside_ / "nowhere", "dangling");
  fs::create_directory_symlink("d", "inner");
  // dangling/x.txt fails at its last level, which is not named. In the two deeper paths the link
  // is the level that cannot be entered, so the next level, which has no parent, is named.
  ExpectFailedOpens({
      {"dangling/x.txt", ""},
      {"dangling/a/x.txt", "dangling/a"},
      {"inner/a/x.txt", "inner/a"},
  });
  EXPECT_FALSE(fs::exists(outside_ / "nowhere"));
  EXPECT_TRUE(fs::is_empty("d"));
}

// Without a reader a FIFO would block a plain open for ever.
TEST_F(FileAccess, NeverOpensAFifoForWriting) {
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  // The open must return -1 instead of blocking, and the FIFO itself is left in place.
  EXPECT_EQ(Open("fifo", false), -1);
  EXPECT_TRUE(fs::is_fifo("fifo"));
}

TEST_F(FileAccess, ReadingRefusesWhatIsNoRegularFile) {
  // Neither blocks: a FIFO without a writer, a device without end.
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  // /dev/zero is a character device that never ends; both it and the FIFO must be refused with
  // EINVAL.
  for (const char* path : {"fifo", "/dev/zero"}) {
    errno = 0;
    EXPECT_EQ(platform::OpenFileForReading(path), nullptr) << path;
    EXPECT_EQ(errno, EINVAL) << path;
  }
}

TEST_F(FileAccess, StagedReplacementKeepsPermissionBits) {
  Put("t.txt", "old");
  chmod("t.txt", 0640);
  platform::StagedFile staged;
  ASSERT_TRUE(staged.StageBelowCurrentDirectory("t.txt", false, nullptr, nullptr));
  EXPECT_EQ(write(staged.fd(), "new", 3), 3);
  ASSERT_TRUE(staged.Commit());
  EXPECT_EQ(Get("t.txt"), "new");
  // The old 0640 survives the commit: owner read and write plus group read.
  EXPECT_EQ(fs::status("t.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FileAccess, StagedFileRefusesLinksAndFifos) {
  fs::create_symlink(outside_ / "victim", "link");
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  // Both staging calls refuse each path with EINVAL, and the dangling link's target outside the
  // folder is never created.
  for (const char* path : {"link", "fifo"}) {
    platform::StagedFile staged;
    errno = 0;
    EXPECT_FALSE(staged.StageBelowCurrentDirectory(path, false, nullptr, nullptr)) << path;
    EXPECT_EQ(errno, EINVAL) << path;
    errno = 0;
    EXPECT_FALSE(staged.Stage(path, nullptr)) << path;
    EXPECT_EQ(errno, EINVAL) << path;
  }
  EXPECT_FALSE(fs::exists(outside_ / "victim"));
}

}  // namespace
