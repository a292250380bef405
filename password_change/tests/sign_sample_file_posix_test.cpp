// CSignSampleFile where POSIX files go beyond Windows': a FIFO that would
// block an ordinary open, and a rewrite that must keep the file's mode,
// owner and group, a symbolic link to it and the old content of a second
// hard link.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sample_file_fixture.h"
#include "sign_sample_file.h"

namespace testing_samples {
namespace {

namespace fs = std::filesystem;

using SignSampleFilePosix = SampleFileTest;

// A FIFO without a writer would block an ordinary open for ever.
TEST_F(SignSampleFilePosix, OpenRefusesAFifo) {
  ASSERT_EQ(mkfifo((dir_ / "fifo.sign").c_str(), 0600), 0);
  CSignSampleFile sample;
  ASSERT_EQ(sample.Open(sample_), 0);
  EXPECT_EQ(sample.Open(dir_ / "fifo.sign"), -1);
  EXPECT_EQ(sample.Status(), kReadFailed);
  EXPECT_EQ(sample.GetErrorText(), "读取签名样本文件失败！");
  EXPECT_EQ(sample.Path(), (dir_ / "fifo.sign").string());
  EXPECT_EQ(PinOf(sample.Record()), "");
}

// The rewrite keeps the file what it was: its mode, its owner and group (a
// root user changing another user's sample must not take it from them), and
// a symbolic link to it. A second hard link keeps the old sample.
TEST_F(SignSampleFilePosix, RewriteKeepsOwnerModeAndLinks) {
  ASSERT_EQ(chmod(sample_.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  const uid_t owner = root ? 4321 : geteuid();
  const gid_t group = root ? 4322 : getegid();
  if (root) {
    ASSERT_EQ(chown(sample_.c_str(), owner, group), 0);
  }
  fs::create_symlink(sample_, dir_ / "link.sign");
  fs::create_hard_link(sample_, dir_ / "hard.sign");
  const std::string before = ReadFile(sample_);

  CSignSampleFile sample;
  ASSERT_EQ(sample.Open(dir_ / "link.sign"), 0);
  ASSERT_EQ(sample.ChangePassword("new-pin"), 0);
  struct stat st {};
  ASSERT_EQ(lstat(sample_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.sign"));
  EXPECT_EQ(PinOf(*DecodeSample(ReadFile(sample_))), "new-pin");
  EXPECT_EQ(ReadFile(dir_ / "hard.sign"), before);
  EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"a.sign", "hard.sign", "link.sign"}));
}

}  // namespace
}  // namespace testing_samples
