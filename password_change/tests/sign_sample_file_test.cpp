// CSignSampleFile on its own: the outcomes of reading, the refusals that
// change nothing, what ChangePassword stores, and how the rewrite treats the
// file it replaces. Samples are made and read through libsealcore's exports.
#include "sign_sample_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sample_files.h"

namespace {

namespace fs = std::filesystem;
using testing_samples::DecodeSample;
using testing_samples::EncodeSample;
using testing_samples::ReadFile;
using testing_samples::TempFolder;
using testing_samples::WriteFile;

std::string PinOf(const SignInfoRecord& record) {
  return std::string(record.PIN, strnlen(record.PIN, sizeof record.PIN));
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SignSampleFile : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(sample_, EncodeSample("Li Lei", "old-pin")); }

  TempFolder dir_;
  const fs::path sample_ = dir_ / "a.sign";
};

TEST_F(SignSampleFile, OpenOutcomes) {
  fs::create_directory(dir_ / "folder");
  WriteFile(dir_ / "empty.sign", "");
  WriteFile(dir_ / "junk.sign", std::string(333, '\x99'));
  ASSERT_EQ(mkfifo((dir_ / "fifo.sign").c_str(), 0600), 0);
  struct Case {
    std::string path;
    int result;
    SampleStatus status;
    const char* text;
  } cases[] = {
      {sample_, 0, kOk, ""},
      {dir_ / "none.sign", -1, kReadFailed, "读取签名样本文件失败！"},
      {dir_ / "folder", -1, kReadFailed, "读取签名样本文件失败！"},
      // A FIFO without a writer would block an ordinary open for ever.
      {dir_ / "fifo.sign", -1, kReadFailed, "读取签名样本文件失败！"},
      {"", -1, kReadFailed, "读取签名样本文件失败！"},
      {dir_ / "empty.sign", -1, kParseFailed, "解析签名样本文件失败！"},
      {dir_ / "junk.sign", -1, kParseFailed, "解析签名样本文件失败！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CSignSampleFile sample;
    EXPECT_EQ(sample.Status(), kNotLoaded);
    EXPECT_EQ(sample.GetErrorText(), "没有输入签名样本！");
    ASSERT_EQ(sample.Open(sample_), 0);
    EXPECT_EQ(sample.Open(c.path), c.result);
    EXPECT_EQ(sample.Status(), c.status);
    EXPECT_EQ(sample.GetErrorText(), c.text);
    EXPECT_EQ(sample.Path(), c.path);
    // A failed open after a good one leaves no stale record behind.
    EXPECT_EQ(PinOf(sample.Record()), c.result == 0 ? "old-pin" : "");
  }
}

TEST_F(SignSampleFile, ChangeBeforeOpenDoesNothing) {
  CSignSampleFile sample;
  EXPECT_EQ(sample.ChangePassword("x"), -1);
  EXPECT_EQ(sample.Status(), kNotLoaded);
  EXPECT_EQ(sample.Open(dir_ / "none.sign"), -1);
  EXPECT_EQ(sample.ChangePassword("x"), -1);
  EXPECT_EQ(sample.Status(), kReadFailed);
  EXPECT_FALSE(fs::exists(dir_ / "none.sign"));
}

// What the sample cannot hold as given is refused before anything changes.
TEST_F(SignSampleFile, RefusedPasswordsChangeNothing) {
  const std::string before = ReadFile(sample_);
  const std::string refused[] = {
      std::string(21, 'x'),
      "一二三四五六七",  // 21 bytes in UTF-8
      std::string("ab\0cd", 5),
      std::string("\0", 1),
  };
  CSignSampleFile sample;
  ASSERT_EQ(sample.Open(sample_), 0);
  for (const std::string& password : refused) {
    SCOPED_TRACE(password.size());
    EXPECT_EQ(sample.ChangePassword(password), -1);
    EXPECT_EQ(sample.Status(), kOk);
    EXPECT_EQ(PinOf(sample.Record()), "old-pin");
    EXPECT_EQ(ReadFile(sample_), before);
  }
}

// The new password is stored as the bytes given, whatever they are in the
// code set: the sample reads back as one that QENCreateSIGN made with them.
TEST_F(SignSampleFile, PasswordBytesReachTheSampleUnchanged) {
  const std::string passwords[] = {
      "一二三四五六",  // 18 bytes
      std::string(20, 'z'),
      "p\377w",
      "\377",
      "a b",
  };
  for (const std::string& password : passwords) {
    SCOPED_TRACE(password);
    CSignSampleFile sample;
    ASSERT_EQ(sample.Open(sample_), 0);
    ASSERT_EQ(sample.ChangePassword(password), 0);
    const auto written = DecodeSample(ReadFile(sample_));
    const auto made = DecodeSample(EncodeSample("Li Lei", password));
    ASSERT_TRUE(written && made);
    EXPECT_EQ(PinOf(*written), PinOf(*made));
    EXPECT_EQ(PinOf(*written), password);
  }
}

TEST_F(SignSampleFile, NewPasswordKeepsBytesBehindItsTerminator) {
  CSignSampleFile sample;
  ASSERT_EQ(sample.Open(sample_), 0);
  ASSERT_EQ(sample.ChangePassword("ab"), 0);
  EXPECT_EQ(std::memcmp(sample.Record().PIN, "ab\0-pin\0", 8), 0);
  EXPECT_EQ(sample.Status(), kOk);
}

int FailingEncoder(const SignInfoRecord*, unsigned char*, int*) { return QEN_SIGN_INVALID_RECORD; }

TEST_F(SignSampleFile, BuildFailureLeavesTheFile) {
  const std::string before = ReadFile(sample_);
  CSignSampleFile sample(FailingEncoder);
  ASSERT_EQ(sample.Open(sample_), 0);
  EXPECT_EQ(sample.ChangePassword("new-pin"), -1);
  EXPECT_EQ(sample.Status(), kBuildFailed);
  EXPECT_EQ(sample.GetErrorText(), "生成签名样本失败！");
  EXPECT_EQ(PinOf(sample.Record()), "new-pin");
  EXPECT_EQ(ReadFile(sample_), before);
}

// Between reading and writing the file may go away or become unwritable;
// the rewrite then fails, makes nothing anew and leaves nothing behind.
TEST_F(SignSampleFile, WriteRefusals) {
  struct Case {
    const char* name;
    void (*between)(const fs::path& sample);
    std::vector<std::string> entries_after;
  } cases[] = {
      {"deleted", [](const fs::path& s) { fs::remove(s); }, {}},
      {"renamed away", [](const fs::path& s) { fs::rename(s, s.parent_path() / "b.sign"); },
       {"b.sign"}},
      {"made read-only", [](const fs::path& s) { chmod(s.c_str(), 0444); }, {"a.sign"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const fs::path path = dir / "a.sign";
    const std::string before = EncodeSample("u", "old");
    WriteFile(path, before);
    CSignSampleFile sample;
    ASSERT_EQ(sample.Open(path), 0);
    c.between(path);
    EXPECT_EQ(sample.ChangePassword("new"), -1);
    EXPECT_EQ(sample.Status(), kWriteFailed);
    EXPECT_EQ(Entries(dir.path()), c.entries_after);
    for (const std::string& name : c.entries_after) EXPECT_EQ(ReadFile(dir / name), before);
  }
}

// The rewrite keeps the file what it was: its mode, its owner and group (a
// root user changing another user's sample must not take it from them), and
// a symbolic link to it. A second hard link keeps the old sample.
TEST_F(SignSampleFile, RewriteKeepsOwnerModeAndLinks) {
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
