#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {
namespace fs = std::filesystem;

// Runs each test in a fresh directory "work" inside a fresh "outside"
// directory, so a write that escapes the current directory can be seen.
class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    std::string pattern = "/tmp/sealkit-file-access-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    outside_ = pattern;
    fs::create_directory(outside_ / "work");
    fs::current_path(outside_ / "work");
  }
  void TearDown() override {
    fs::current_path(saved_);
    fs::remove_all(outside_);
  }

  static void Put(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  static std::string Get(const fs::path& p) {
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  fs::path saved_;
  fs::path outside_;
};

int Open(const std::string& path, bool make) {
  std::string failed;
  return platform::OpenBelowCurrentDirectory(path, make, &failed);
}

TEST_F(FileAccess, CreatesMissingDirectoriesOnlyWhenAsked) {
  errno = 0;
  EXPECT_EQ(Open("a/b/c.txt", false), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(fs::exists("a"));

  const int fd = Open("a/b/c.txt", true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "xyz", 3), 3);
  close(fd);
  EXPECT_EQ(Get("a/b/c.txt"), "xyz");
}

TEST_F(FileAccess, TruncatesAnExistingFile) {
  Put("f.txt", "a longer old content");
  const int fd = Open("./f.txt", false);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(Get("f.txt"), "new");
}

TEST_F(FileAccess, ModesFollowTheUmask) {
  const mode_t old = umask(027);
  const int fd = Open("d/f.txt", true);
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
  fs::create_directory_symlink("real", "inner");  // even one that stays inside

  for (const char* path :
       {"up/escape.txt", "up/new/escape.txt", "victim.txt", "dangling.txt", "inner/x.txt"}) {
    for (bool make : {false, true}) {
      EXPECT_EQ(Open(path, make), -1) << path;
    }
  }
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("up/newdir"), -1);
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("up/newdir/"), -1);

  EXPECT_EQ(Get(outside_ / "victim.txt"), "precious");
  EXPECT_FALSE(fs::exists(outside_ / "escape.txt"));
  EXPECT_FALSE(fs::exists(outside_ / "new"));
  EXPECT_FALSE(fs::exists(outside_ / "newdir"));
  EXPECT_FALSE(fs::exists(outside_ / "nowhere.txt"));
  EXPECT_TRUE(fs::is_empty("real"));
}

// The chain walk passes over a level it cannot make or enter and names the
// next one, which has no parent; a failing last level is not named.
TEST_F(FileAccess, NamesTheFirstDirectoryWithoutAParent) {
  Put("file", "x");
  fs::create_directory("d");
  Put("d/file", "x");
  fs::create_symlink(outside_ / "nowhere", "dangling");
  fs::create_directory_symlink("d", "inner");
  const struct {
    const char* path;
    const char* failed;
  } cases[] = {
      {"file/x.txt", ""},
      {"file/a/x.txt", "file/a"},
      {"file/a/b/x.txt", "file/a"},
      {"d/file/a/x.txt", "d/file/a"},
      {"d/./file/a/x.txt", "d/./file/a"},
      {"dangling/x.txt", ""},
      {"dangling/a/x.txt", "dangling/a"},
      {"inner/a/x.txt", "inner/a"},
  };
  for (const auto& c : cases) {
    std::string failed;
    errno = 0;
    EXPECT_EQ(platform::OpenBelowCurrentDirectory(c.path, true, &failed), -1) << c.path;
    EXPECT_NE(errno, 0) << c.path;
    EXPECT_EQ(failed, c.failed) << c.path;
  }
  EXPECT_FALSE(fs::exists(outside_ / "nowhere"));
  EXPECT_EQ(Get("file"), "x");
  EXPECT_EQ(Get("d/file"), "x");
}

TEST_F(FileAccess, NeitherWritesThroughAHardLinkNorOpensAFifo) {
  Put(outside_ / "shared.txt", "precious");
  fs::create_hard_link(outside_ / "shared.txt", "hard.txt");
  const int fd = Open("hard.txt", false);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(Get("hard.txt"), "new");
  EXPECT_EQ(Get(outside_ / "shared.txt"), "precious");
  EXPECT_EQ(fs::hard_link_count(outside_ / "shared.txt"), 1u);

  // Without a reader a FIFO would block a plain open for ever.
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  EXPECT_EQ(Open("fifo", false), -1);
  EXPECT_TRUE(fs::is_fifo("fifo"));
}

TEST_F(FileAccess, RefusesParentParts) {
  for (const char* path : {"../x.txt", "a/../../x.txt", "a/..", ".."}) {
    EXPECT_EQ(Open(path, true), -1) << path;
    EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory(path), -1) << path;
  }
  EXPECT_FALSE(fs::exists(outside_ / "x.txt"));
}

TEST_F(FileAccess, MakesOneDirectoryLevel) {
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("d/"), 0);
  EXPECT_TRUE(fs::is_directory("d"));
  errno = 0;
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("d"), -1);
  EXPECT_EQ(errno, EEXIST);
  errno = 0;
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("p/q/"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(fs::exists("p"));
}

TEST_F(FileAccess, ReadingRefusesADirectory) {
  fs::create_directory("d");
  Put("f.txt", "x");
  errno = 0;
  EXPECT_EQ(platform::OpenFileForReading("d"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  FILE* f = platform::OpenFileForReading("f.txt");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(platform::OpenFileForReading("missing.txt"), nullptr);
  // Neither blocks: a FIFO without a writer, a device without end.
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  for (const char* path : {"fifo", "/dev/zero"}) {
    errno = 0;
    EXPECT_EQ(platform::OpenFileForReading(path), nullptr) << path;
    EXPECT_EQ(errno, EINVAL) << path;
  }
}

TEST_F(FileAccess, MakesADirectoryChainWhenAsked) {
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("p/q/r/", true), 0);
  EXPECT_TRUE(fs::is_directory("p/q/r"));
  fs::create_directory_symlink(outside_, "up");
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("up/x/y/", true), -1);
  EXPECT_FALSE(fs::exists(outside_ / "x"));
}

// The target keeps its content until Commit, and for good without it; no
// temporary file stays behind either way.
TEST_F(FileAccess, StagedFileReplacesOnlyOnCommit) {
  Put("t.txt", "old");
  chmod("t.txt", 0640);
  {
    platform::StagedFile staged;
    ASSERT_TRUE(staged.StageBelowCurrentDirectory("t.txt", false, nullptr, nullptr));
    EXPECT_EQ(write(staged.fd(), "new", 3), 3);
    EXPECT_EQ(Get("t.txt"), "old");
  }
  EXPECT_EQ(Get("t.txt"), "old");
  platform::StagedFile staged;
  ASSERT_TRUE(staged.StageBelowCurrentDirectory("a/b/t.txt", true, nullptr, nullptr));
  ASSERT_TRUE(staged.Commit());
  ASSERT_TRUE(staged.StageBelowCurrentDirectory("t.txt", false, nullptr, nullptr));
  EXPECT_EQ(write(staged.fd(), "new", 3), 3);
  ASSERT_TRUE(staged.Commit());
  EXPECT_EQ(Get("t.txt"), "new");
  EXPECT_EQ(fs::status("t.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(".")) names.insert(e.path().string());
  EXPECT_EQ(names, (std::set<std::string>{"./a", "./a/b", "./a/b/t.txt", "./t.txt"}));
}

TEST_F(FileAccess, StagedFileRefusesWhatItMayNotReplace) {
  Put("kept.txt", "kept");
  Put("readonly.txt", "ro");
  chmod("readonly.txt", 0444);
  fs::create_directory("dir");
  fs::create_symlink(outside_ / "victim", "link");
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  platform::FileId kept{};
  const int fd = open("kept.txt", O_RDONLY);
  ASSERT_TRUE(platform::IdOfOpenFile(fd, &kept));
  close(fd);
  fs::create_hard_link("kept.txt", "alias.txt");
  // A read-only file is refused for root too, who could write it.
  for (const char* path : {"kept.txt", "alias.txt", "readonly.txt", "dir", "link", "fifo"}) {
    platform::StagedFile staged;
    EXPECT_FALSE(staged.StageBelowCurrentDirectory(path, false, nullptr, &kept)) << path;
    EXPECT_FALSE(staged.Stage(path, &kept)) << path;
  }
  EXPECT_EQ(Get("kept.txt"), "kept");
  EXPECT_FALSE(fs::exists(outside_ / "victim"));
}

}  // namespace
