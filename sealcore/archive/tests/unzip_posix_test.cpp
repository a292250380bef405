// QENUnzip's work through the core function UnzipArchive where POSIX
// systems go beyond Windows: archives Info-ZIP made (an encrypted entry
// among them), control bytes in names, symbolic links, FIFOs, file-size
// limits, and a hostile archive that names the test's own absolute path.
// Archives come from Python's zipfile (zip_fixtures.py), run by the test.
#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archive_calls.h"
#include "archive_harness.h"
#include "unzip_fixture.h"

namespace {
namespace fs = std::filesystem;
using namespace archive_test;

// The lines QENUnzip prints for a sound archive, derived from Python's view
// of its entry order.
std::string ExpectedUnzipLines(const std::string& archive, const std::string& name_given) {
  return name_given + " opened \n" + ZipFixture({"unzip-lines", archive});
}

TEST_F(UnzipTest, ExtractsWhatInfoZipWrote) {
  MakeSourceTree();
  // -D: no directory entries; -n .bin: those are stored; the rest deflated.
  ASSERT_EQ(Shell("cd '" + root_ + "/src' && zip -q -X -D -r -6 -n .bin '" + work_ + "/iz.zip' ."),
            0);
  const std::string expected = ExpectedUnzipLines("iz.zip", "iz");
  EXPECT_EQ(Unzip("iz"), expected);
  fs::remove("iz.zip");
  ExpectExtractedLikeSource();
}

TEST_F(UnzipTest, CreatesDirectoryEntries) {
  MakeSourceTree();
  ASSERT_EQ(Shell("cd '" + root_ + "/src' && zip -q -X -r '" + work_ + "/dirs.zip' a top.txt"), 0);
  const std::string expected = ExpectedUnzipLines("dirs.zip", "dirs.zip");
  EXPECT_NE(expected.find("creating directory a/b/\n"), std::string::npos);
  EXPECT_EQ(Unzip("dirs.zip"), expected);
  EXPECT_TRUE(fs::is_directory("a/b/c"));
  EXPECT_EQ(ReadFile("a/b/c/deep.txt"), ReadFile(Src("a/b/c/deep.txt")));
}

// Control bytes are shown in caret form, so that no name can forge a line;
// Windows names cannot hold them.
TEST_F(UnzipTest, PrintsControlBytesInCaretForm) {
  const struct {
    std::string stored;
    std::string lines;
  } cases[] = {
      {"evil\n extracting: forged.txt", " extracting: evil^J extracting: forged.txt\n"},
      {"tab\tcr\rdel\x7f.txt", " extracting: tab^Icr^Mdel^?.txt\n"},
      {"esc\x1b[2J/", "creating directory esc^[[2J/\n"},
  };
  std::vector<std::string> build = {"make-entries", "--bare", "names.zip"};
  std::string expected = "names.zip opened \n";
  for (const auto& c : cases) {
    build.insert(build.end(), {c.stored, "x"});
    expected += c.lines;
  }
  ZipFixture(build);
  EXPECT_EQ(Unzip("names.zip"), expected);
  EXPECT_EQ(ReadFile("evil\n extracting: forged.txt"), "x");
  EXPECT_EQ(ReadFile("tab\tcr\rdel\x7f.txt"), "x");
  EXPECT_TRUE(fs::is_directory("esc\x1b[2J"));
}

// A symbolic link in the chain, dangling or not, is no directory the walk
// goes through: the next level has no parent, and is named.
TEST_F(UnzipTest, ReportsDirectoriesBehindSymbolicLinks) {
  fs::create_directory("real");
  WriteFile("real/file", "in the way too");
  fs::create_symlink(root_ + "/nowhere", "dangling");
  fs::create_directory_symlink("real", "inner");
  const struct {
    std::string stored;
    std::string lines;
  } cases[] = {
      {"dangling/x.txt", "error opening dangling/x.txt\n"},
      {"dangling/sub/x.txt",
       "couldn't create directory dangling/sub\nerror opening dangling/sub/x.txt\n"},
      {"inner/x.txt", "error opening inner/x.txt\n"},
      {"inner/sub/x.txt", "couldn't create directory inner/sub\nerror opening inner/sub/x.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ZipFixture({"make-entries", "chain.zip", c.stored, "x"});
    EXPECT_EQ(Unzip("chain.zip"), "chain.zip opened \n" + c.lines);
    fs::remove("chain.zip");
  }
  EXPECT_FALSE(Exists(root_ + "/nowhere"));
  std::set<std::string> below_real;
  for (const auto& p : Tree(".")) {
    if (p.rfind("real/", 0) == 0) below_real.insert(p);
  }
  EXPECT_EQ(below_real, (std::set<std::string>{"real/", "real/file"}));
}

TEST_F(UnzipTest, OverwritesExistingFiles) {
  MakeSource("a.txt", "short", kWinter);
  MakeSource("dir/b.txt", "", kSummer);
  ASSERT_EQ(Shell("cd '" + root_ + "/src' && zip -q -X -D -r '" + work_ + "/ow.zip' ."), 0);
  fs::create_directory("dir");
  WriteFile("a.txt", "a much longer text that was here before");
  WriteFile("dir/b.txt", "old");
  EXPECT_EQ(Unzip("ow.zip"), ExpectedUnzipLines("ow.zip", "ow.zip"));
  fs::remove("ow.zip");
  ExpectExtractedLikeSource();
}

// A write past the file-size limit fails the entry, which leaves the file
// it would have replaced as it was; the next entry is extracted.
TEST_F(DamagedArchiveTest, ReportsFailedWritesAndGoesOn) {
  ZipFixture({"make-big-deflated", "big.zip"});
  WriteFile("big.bin", "the old big");
  ChildLimits limits;
  limits.max_file_size = 16 << 10;
  EXPECT_EQ(Unzip("big.zip", limits),
            "big.zip opened \n extracting: big.bin\nerror in writing extracted file\n"
            " extracting: small.txt\n");
  EXPECT_EQ(ReadFile("big.bin"), "the old big");
  EXPECT_EQ(ReadFile("small.txt"), "small");
}

// An encrypted entry is refused before anything is touched: without a
// password minizip would hand out the ciphertext, which used to replace an
// existing file of the same name.
TEST_F(DamagedArchiveTest, RefusesEncryptedEntriesAndKeepsExistingFiles) {
  MakeSource("secret.txt", "the secret text\n", kSummer);
  MakeSource("open.txt", "not secret\n", kSummer);
  ASSERT_EQ(Shell("cd '" + root_ + "/src' && zip -q -X -P pass '" + work_ +
                  "/locked.zip' secret.txt && zip -q -X '" + work_ + "/locked.zip' open.txt"),
            0);
  WriteFile("secret.txt", "precious");
  const auto before = Tree(".");
  EXPECT_EQ(Unzip("locked.zip"),
            "locked.zip opened \nerror -102 with zipfile in unzOpenCurrentFilePassword\n"
            " extracting: open.txt\n");
  EXPECT_EQ(ReadFile("secret.txt"), "precious");
  EXPECT_EQ(ReadFile("open.txt"), "not secret\n");
  auto after = Tree(".");
  EXPECT_EQ(after.erase("open.txt"), 1u);
  EXPECT_EQ(after, before);
}

// Only regular files are opened as archives, without blocking on a FIFO.
TEST_F(UnzipTest, RefusesAFifoAsArchive) {
  ASSERT_EQ(mkfifo("pipe.zip", 0666), 0);
  ChildLimits limits;
  limits.max_seconds = 20;
  for (const std::string name : {"pipe", "pipe.zip", "/dev/zero"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Unzip(name, limits), "Cannot open " + name + " or " + name + ".zip\n");
  }
}

TEST_F(HostileArchiveTest, WritesNothingOutsideTheWorkDirectory) {
  WriteFile(root_ + "/victim.txt", "precious");
  fs::create_directory_symlink(root_, "up");
  fs::create_symlink(root_ + "/victim.txt", "victim.txt");
  fs::create_symlink(root_ + "/planted.txt", "dangling.txt");
  WriteFile(root_ + "/shared.txt", "shared");
  fs::create_hard_link(root_ + "/shared.txt", "hard.txt");
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  const std::vector<std::string> unsafe = {
      "../escape1.txt",
      "..\\escape2.txt",
      "sub/../../escape3.txt",
      "sub\\..\\..\\escape4.txt",
      "sub/../inside.txt",
      root_ + "/abs1.txt",
      "\\abs2.txt",
      "C:escape5.txt",
      "c:\\escape6.txt",
      "../",
      "../newdir/",
  };
  const std::vector<std::string> through_links = {"up/escape7.txt", "up/deeper/escape8.txt",
                                                  "victim.txt", "dangling.txt"};
  std::vector<std::string> build = {"make-hostile", "evil.zip"};
  build.insert(build.end(), unsafe.begin(), unsafe.end());
  build.insert(build.end(), through_links.begin(), through_links.end());
  ZipFixture(build);

  std::string expected = "evil.zip opened \n extracting: before.txt\n";
  for (const auto& n : unsafe) expected += "skipping unsafe entry " + n + "\n";
  for (const auto& n : through_links) {
    // The link "up" is no directory to go through, so "up/deeper" lacks a parent.
    if (n == "up/deeper/escape8.txt") expected += "couldn't create directory up/deeper\n";
    expected += "error opening " + n + "\n";
  }
  expected += " extracting: hard.txt\nerror opening fifo\n";
  expected += "creating directory up/newdir2/\nskipping unsafe entry nul\n extracting: after.txt\n";
  EXPECT_EQ(Unzip("evil.zip"), expected);

  const std::set<std::string> outside = {"shared.txt", "victim.txt", "work/"};
  std::set<std::string> top;
  for (const auto& e : fs::directory_iterator(root_)) {
    top.insert(e.path().filename().string() + (e.is_directory() && !e.is_symlink() ? "/" : ""));
  }
  EXPECT_EQ(top, outside);
  EXPECT_EQ(ReadFile(root_ + "/victim.txt"), "precious");
  // A hard link's other name keeps its data; this name gets a file of its own.
  EXPECT_EQ(ReadFile(root_ + "/shared.txt"), "shared");
  EXPECT_EQ(ReadFile("hard.txt"), "replaced");
  const std::set<std::string> inside = {"after.txt", "before.txt", "dangling.txt", "evil.zip",
                                        "fifo",      "hard.txt",   "up",           "victim.txt"};
  EXPECT_EQ(Tree("."), inside);
}

}  // namespace
