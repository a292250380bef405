// CSignSampleFile on its own: the outcomes of reading, the refusals that
// change nothing, what ChangePassword stores, and the rewrites refused.
// Samples are made and read through libsealcore's exports. (What needs a
// POSIX system, a FIFO, owners and symbolic links, is in
// sign_sample_file_posix_test.cpp.)
#include "sign_sample_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sample_file_fixture.h"

namespace testing_samples {
namespace {

namespace fs = std::filesystem;

using SignSampleFile = SampleFileTest;

TEST_F(SignSampleFile, OpenOutcomes) {
  fs::create_directory(dir_ / "folder");
  WriteFile(dir_ / "empty.sign", "");
  WriteFile(dir_ / "junk.sign", std::string(333, '\x99'));
  struct Case {
    std::string path;
    int result;
    SampleStatus status;
    const char* text;
  } cases[] = {
      {sample_.string(), 0, kOk, ""},
      {(dir_ / "none.sign").string(), -1, kReadFailed, "读取签名样本文件失败！"},
      {(dir_ / "folder").string(), -1, kReadFailed, "读取签名样本文件失败！"},
      {"", -1, kReadFailed, "读取签名样本文件失败！"},
      {(dir_ / "empty.sign").string(), -1, kParseFailed, "解析签名样本文件失败！"},
      {(dir_ / "junk.sign").string(), -1, kParseFailed, "解析签名样本文件失败！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CSignSampleFile sample;
    EXPECT_EQ(sample.Status(), kNotLoaded);
    EXPECT_EQ(sample.GetErrorText(), "没有输入签名样本！");
    ASSERT_EQ(sample.Open(sample_.string()), 0);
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
  EXPECT_EQ(sample.Open((dir_ / "none.sign").string()), -1);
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
  ASSERT_EQ(sample.Open(sample_.string()), 0);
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
    ASSERT_EQ(sample.Open(sample_.string()), 0);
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
  ASSERT_EQ(sample.Open(sample_.string()), 0);
  ASSERT_EQ(sample.ChangePassword("ab"), 0);
  EXPECT_EQ(std::memcmp(sample.Record().PIN, "ab\0-pin\0", 8), 0);
  EXPECT_EQ(sample.Status(), kOk);
}

int SEALCORE_CALL FailingEncoder(const SignInfoRecord*, unsigned char*, int*) {
  return QEN_SIGN_INVALID_RECORD;
}

TEST_F(SignSampleFile, BuildFailureLeavesTheFile) {
  const std::string before = ReadFile(sample_);
  CSignSampleFile sample(FailingEncoder);
  ASSERT_EQ(sample.Open(sample_.string()), 0);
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
      // No write permission bit left; on Windows the read-only attribute.
      {"made read-only",
       [](const fs::path& s) {
         fs::permissions(s, fs::perms::owner_write | fs::perms::group_write |
                                fs::perms::others_write,
                         fs::perm_options::remove);
       },
       {"a.sign"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const fs::path path = dir / "a.sign";
    const std::string before = EncodeSample("u", "old");
    WriteFile(path, before);
    CSignSampleFile sample;
    ASSERT_EQ(sample.Open(path.string()), 0);
    c.between(path);
    EXPECT_EQ(sample.ChangePassword("new"), -1);
    EXPECT_EQ(sample.Status(), kWriteFailed);
    EXPECT_EQ(Entries(dir.path()), c.entries_after);
    for (const std::string& name : c.entries_after) EXPECT_EQ(ReadFile(dir / name), before);
  }
}

}  // namespace
}  // namespace testing_samples
