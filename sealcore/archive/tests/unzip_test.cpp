// QENUnzip's work through the core function UnzipArchive, on archives that
// Python's zipfile (zip_fixtures.py) and Info-ZIP's zip made: sound ones,
// damaged ones, and hostile ones that try to write outside the current
// directory.
#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archive_calls.h"
#include "archive_harness.h"

namespace {
namespace fs = std::filesystem;
using namespace archive_test;

// The lines QENUnzip prints for a sound archive, derived from Python's view
// of its entry order.
std::string ExpectedUnzipLines(const std::string& archive, const std::string& name_given) {
  return name_given + " opened \n" + ZipFixture({"unzip-lines", archive});
}

class UnzipTest : public ScratchTest {
 protected:
  // Source files live beside the work directory, in root_/src.
  std::string Src(const std::string& rel) { return root_ + "/src/" + rel; }

  void MakeSource(const std::string& rel, const std::string& data, time_t mtime) {
    fs::create_directories(fs::path(Src(rel)).parent_path());
    WriteFile(Src(rel), data);
    SetMtime(Src(rel), mtime);
  }

  // Every file below src/ must be in the work directory with the same bytes
  // and, to DOS precision, the same modification time.
  void ExpectExtractedLikeSource() {
    for (const auto& rel : Tree(root_ + "/src")) {
      SCOPED_TRACE(rel);
      if (rel.back() == '/') {
        EXPECT_TRUE(fs::is_directory(rel));
        continue;
      }
      ASSERT_TRUE(fs::is_regular_file(rel));
      EXPECT_EQ(ReadFile(rel), ReadFile(Src(rel)));
      EXPECT_LE(std::labs(static_cast<long>(Mtime(rel) - Mtime(Src(rel)))), 2);
    }
  }

  void MakeSourceTree() {
    MakeSource("top.txt", "top level\n", kSummer);
    MakeSource("empty.txt", "", kWinter);
    MakeSource("a/b/c/deep.txt", MixedBytes(200000, 5), kWinter);
    MakeSource("a/b/stored.bin", MixedBytes(70000, 6), kSummer);
    MakeSource("a/other/empty.bin", "", kSummer);
  }
};

TEST_F(UnzipTest, ExtractsWhatPythonWrote) {
  MakeSourceTree();
  // Nested folders without directory entries, stored and deflated entries,
  // one zip64 entry; dates taken from the files' local times.
  ZipFixture({"make-files", "py.zip", root_ + "/src", "top.txt", "empty.txt", "a/b/c/deep.txt",
              "a/b/stored.bin", "a/other/empty.bin", "--stored-suffix", ".bin", "--zip64",
              "top.txt"});
  const std::string expected = ExpectedUnzipLines("py.zip", "py.zip");
  EXPECT_EQ(Unzip("py.zip"), expected);
  fs::remove("py.zip");
  ExpectExtractedLikeSource();
  // The DOS time is whole: extracted times land on even seconds.
  EXPECT_EQ(Mtime("top.txt"), kSummer - 1);
  EXPECT_EQ(Mtime("empty.txt"), kWinter);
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

TEST_F(UnzipTest, ReadsBackslashesAndLongNamesAsPaths) {
  // Archives made on Windows may separate folders with "\\"; and a stored
  // path longer than 255 bytes is written in full, never cut short.
  const std::string deep =
      std::string(100, 'p') + "/" + std::string(100, 'q') + "/" + std::string(100, 'r') + ".txt";
  ZipFixture({"make-entries", "win.zip", "dir\\sub\\file.txt", "windows", deep, "deep"});
  // The lines show the name as stored; only the path on disk uses "/".
  EXPECT_EQ(Unzip("win.zip"),
            "win.zip opened \n extracting: dir\\sub\\file.txt\n extracting: " + deep + "\n");
  EXPECT_EQ(ReadFile("dir/sub/file.txt"), "windows");
  EXPECT_EQ(ReadFile(deep), "deep");
}

TEST_F(UnzipTest, PrintsNamesAsStored) {
  WriteFile("blocker", "a file where a directory would go");
  const struct {
    std::string stored;
    std::string lines;
    const char* made;  // what the entry leaves on disk, or nullptr
  } cases[] = {
      {"win\\", "creating directory win\\\n", "win/"},
      {"win\\sub\\", "creating directory win\\sub\\\n", "win/sub/"},
      {"win\\sub/mixed.txt", " extracting: win\\sub/mixed.txt\n", "win/sub/mixed.txt"},
      {"deep\\er\\f.txt", " extracting: deep\\er\\f.txt\n", "deep/er/f.txt"},
      {"blocker\\x.txt", "error opening blocker\\x.txt\n", nullptr},
      {"blocker\\sub\\x.txt",
       "couldn't create directory blocker\\sub\nerror opening blocker\\sub\\x.txt\n", nullptr},
      // A directory entry makes the folders above it too.
      {"plain/dir/", "creating directory plain/dir/\n", "plain/dir/"},
      {"plain/", "creating directory plain/\n", "plain/"},
      {"deep/er/still/", "creating directory deep/er/still/\n", "deep/er/still/"},
      // Control bytes are shown in caret form, so that no name can forge a
      // line.
      {"evil\n extracting: forged.txt", " extracting: evil^J extracting: forged.txt\n",
       "evil\n extracting: forged.txt"},
      {"tab\tcr\rdel\x7f.txt", " extracting: tab^Icr^Mdel^?.txt\n", "tab\tcr\rdel\x7f.txt"},
      {"esc\x1b[2J/", "creating directory esc^[[2J/\n", "esc\x1b[2J/"},
  };
  std::vector<std::string> build = {"make-entries", "--bare", "names.zip"};
  std::string expected = "names.zip opened \n";
  for (const auto& c : cases) {
    build.insert(build.end(), {c.stored, "x"});
    expected += c.lines;
  }
  ZipFixture(build);
  EXPECT_EQ(Unzip("names.zip"), expected);
  for (const auto& c : cases) {
    if (!c.made) continue;
    SCOPED_TRACE(c.made);
    const std::string made = c.made;
    if (made.back() == '/') {
      EXPECT_TRUE(fs::is_directory(made));
    } else {
      EXPECT_EQ(ReadFile(made), "x");
    }
  }
  EXPECT_EQ(ReadFile("blocker"), "a file where a directory would go");
}

// A level of the chain that cannot be made (here: a file, a dangling or any
// other symbolic link in its place, none of which the walk goes through)
// leaves the next level without a parent: that level is named and the entry
// given up. The last level alone fails without a line of its own.
TEST_F(UnzipTest, ReportsDirectoriesItCannotCreate) {
  WriteFile("file", "in the way");
  fs::create_directory("real");
  WriteFile("real/file", "in the way too");
  fs::create_symlink(root_ + "/nowhere", "dangling");
  fs::create_directory_symlink("real", "inner");
  const struct {
    std::string stored;
    std::string lines;
  } cases[] = {
      {"file/x.txt", "error opening file/x.txt\n"},
      {"file/sub/x.txt", "couldn't create directory file/sub\nerror opening file/sub/x.txt\n"},
      {"file/sub/more/x.txt",
       "couldn't create directory file/sub\nerror opening file/sub/more/x.txt\n"},
      {"real/file/x.txt", "error opening real/file/x.txt\n"},
      {"real/file/sub/x.txt",
       "couldn't create directory real/file/sub\nerror opening real/file/sub/x.txt\n"},
      {"dangling/x.txt", "error opening dangling/x.txt\n"},
      {"dangling/sub/x.txt",
       "couldn't create directory dangling/sub\nerror opening dangling/sub/x.txt\n"},
      {"inner/x.txt", "error opening inner/x.txt\n"},
      {"inner/sub/x.txt", "couldn't create directory inner/sub\nerror opening inner/sub/x.txt\n"},
      {"file\\sub\\x.txt", "couldn't create directory file\\sub\nerror opening file\\sub\\x.txt\n"},
      {"real/new/deeper/x.txt", " extracting: real/new/deeper/x.txt\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ZipFixture({"make-entries", "chain.zip", c.stored, "x"});
    EXPECT_EQ(Unzip("chain.zip"), "chain.zip opened \n" + c.lines);
    fs::remove("chain.zip");
  }
  EXPECT_EQ(ReadFile("file"), "in the way");
  EXPECT_EQ(ReadFile("real/file"), "in the way too");
  EXPECT_EQ(ReadFile("real/new/deeper/x.txt"), "x");
  EXPECT_FALSE(Exists(root_ + "/nowhere"));
  const std::set<std::string> real = {"real/", "real/file", "real/new/", "real/new/deeper/",
                                      "real/new/deeper/x.txt"};
  std::set<std::string> below_real;
  for (const auto& p : Tree(".")) {
    if (p.rfind("real/", 0) == 0) below_real.insert(p);
  }
  EXPECT_EQ(below_real, real);
}

// A DOS date with a field out of range names no moment; the file is written
// and keeps the time of its writing rather than a date mktime would make up
// (30 February as 2 March).
TEST_F(UnzipTest, LeavesTheTimeOfInvalidDates) {
  const struct {
    const char* name;
    const char* date_time;  // Y M D h m s, written into the headers as is
    bool valid;
  } cases[] = {
      {"valid.txt", "2021 6 15 13 45 58", true},    {"day0.txt", "2021 6 0 12 0 0", false},
      {"feb30.txt", "2021 2 30 12 0 0", false},     {"feb29.txt", "2021 2 29 12 0 0", false},
      {"month0.txt", "2021 0 15 12 0 0", false},    {"month13.txt", "2021 13 15 12 0 0", false},
      {"hour24.txt", "2021 6 15 24 0 0", false},    {"minute60.txt", "2021 6 15 12 60 0", false},
      {"second60.txt", "2021 6 15 12 0 60", false},
  };
  std::vector<std::string> build = {"make-dated", "dates.zip", "dated"};
  std::string expected = "dates.zip opened \n";
  for (const auto& c : cases) {
    build.insert(build.end(), {c.name, c.date_time});
    expected += std::string(" extracting: ") + c.name + "\n";
  }
  // The builder prints the date fields as the archive holds them, so the
  // test knows it built what it meant to.
  EXPECT_EQ(
      ZipFixture(build),
      "valid.txt 2021 6 15 13 45 58\nday0.txt 2021 6 0 12 0 0\nfeb30.txt 2021 2 30 12 0 0\n"
      "feb29.txt 2021 2 29 12 0 0\nmonth0.txt 2021 0 15 12 0 0\nmonth13.txt 2021 13 15 12 0 0\n"
      "hour24.txt 2021 6 15 24 0 0\nminute60.txt 2021 6 15 12 60 0\n"
      "second60.txt 2021 6 15 12 0 60\n");
  const time_t written = Mtime("dates.zip");
  EXPECT_EQ(Unzip("dates.zip"), expected);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadFile(c.name), "dated");
    if (c.valid) {
      EXPECT_EQ(Mtime(c.name), kSummer - 1);
    } else {
      // Any date made up from 2021 fields lies before the archive was made.
      EXPECT_GE(Mtime(c.name), written);
    }
  }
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

TEST_F(UnzipTest, TriesTheZipSuffix) {
  auto make = [](const std::string& archive, const std::string& entry) {
    ZipFixture({"make-entries", archive, entry, "x"});
  };
  fs::create_directory("d");
  const std::string a251 = "d/" + std::string(249, 'a');
  const std::string a252 = "d/" + std::string(250, 'a');
  make("pack.zip", "from-pack-zip.txt");
  make("both", "from-both.txt");
  make("both.zip", "from-both-zip.txt");
  make(a251 + ".zip", "from-251.txt");
  make(a252 + ".zip", "from-252.txt");
  const struct {
    std::string name;
    std::string lines;
  } cases[] = {
      {"pack", "pack opened \n extracting: from-pack-zip.txt\n"},
      {"pack.zip", "pack.zip opened \n extracting: from-pack-zip.txt\n"},
      {"both", "both opened \n extracting: from-both.txt\n"},
      {"./pack", "./pack opened \n extracting: from-pack-zip.txt\n"},
      // 251 + ".zip" fills the 255 bytes of a name buffer; 252 does not fit.
      {a251, a251 + " opened \n extracting: from-251.txt\n"},
      {a252, "Cannot open " + a252 + " or " + a252 + ".zip\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Unzip(c.name), c.lines);
  }
  EXPECT_FALSE(fs::exists("from-252.txt"));
}

TEST_F(UnzipTest, ReportsArchivesItCannotOpen) {
  WriteFile("junk.zip", std::string(200, 'j'));
  fs::create_directory("folder.zip");
  ZipFixture({"make-truncated", "cut.zip"});
  for (const std::string& name :
       {std::string("nothere"), std::string("junk.zip"), std::string("junk"), std::string("folder"),
        std::string("folder.zip"), std::string("cut"), std::string(256, 'n')}) {
    SCOPED_TRACE(name.substr(0, 20));
    const auto before = Tree(".");
    EXPECT_EQ(Unzip(name), "Cannot open " + name + " or " + name + ".zip\n");
    EXPECT_EQ(Tree("."), before);
  }
}

// Archives made by the test whose entries fail in every way a user can meet.
class DamagedArchiveTest : public UnzipTest {};

TEST_F(DamagedArchiveTest, ReportsEachEntryAndGoesOn) {
  ZipFixture({"make-bad-crc", "crc.zip"});
  ZipFixture({"make-garbled-deflate", "inflate.zip"});
  ZipFixture({"make-bzip2", "bzip2.zip"});
  ZipFixture({"make-entries", "blocked.zip", "blocker/x.txt", "blocker/x.txt", "taken", "taken",
              "ok.txt", "ok.txt"});
  ZipFixture({"make-overcounted", "count.zip"});
  ZipFixture({"make-bad-central-record", "central1.zip", "1"});
  ZipFixture({"make-bad-central-record", "central2.zip", "2"});
  ZipFixture({"make-big-deflated", "big.zip"});
  WriteFile("blocker", "a file where a directory would go");
  fs::create_directory("taken");
  // Entries that fail part way leave existing files as they were.
  WriteFile("d.txt", "the old d");
  WriteFile("big.bin", "the old big");
  ChildLimits limits;
  limits.max_file_size = 16 << 10;
  const struct {
    const char* archive;
    std::string lines;
    ChildLimits limits;
  } cases[] = {
      // The damaged data is kept: it is written in full, then reported.
      {"crc.zip",
       "crc.zip opened \n extracting: bad.txt\nerror -105 with zipfile in unzCloseCurrentFile\n"
       " extracting: next.txt\n",
       {}},
      {"inflate.zip",
       "inflate.zip opened \n extracting: d.txt\nerror -3 with zipfile in unzReadCurrentFile\n"
       " extracting: e.txt\n",
       {}},
      // A method minizip cannot decode is refused, not written raw.
      {"bzip2.zip",
       "bzip2.zip opened \nerror -103 with zipfile in unzOpenCurrentFilePassword\n"
       " extracting: after.txt\n",
       {}},
      {"blocked.zip",
       "blocked.zip opened \nerror opening blocker/x.txt\nerror opening taken\n extracting: "
       "ok.txt\n",
       {}},
      // A broken directory record ends the extraction with a line.
      {"central1.zip",
       "central1.zip opened \nerror -103 with zipfile in unzGetCurrentFileInfo\n",
       {}},
      {"central2.zip",
       "central2.zip opened \n extracting: c1.txt\nerror -103 with zipfile in "
       "unzGetCurrentFileInfo\n",
       {}},
      // The end record claims one entry more than the directory holds.
      {"count.zip",
       "count.zip opened \n extracting: n1.txt\n extracting: n2.txt\nerror -103 with zipfile "
       "in unzGetCurrentFileInfo\n",
       {}},
      {"big.zip",
       "big.zip opened \n extracting: big.bin\nerror in writing extracted file\n"
       " extracting: small.txt\n",
       limits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    EXPECT_EQ(Unzip(c.archive, c.limits), c.lines);
  }
  std::string damaged = "hello world ";
  damaged[3] ^= 0x20;
  for (int i = 1; i < 10; ++i) damaged += "hello world ";
  EXPECT_EQ(ReadFile("bad.txt"), damaged);
  EXPECT_EQ(ReadFile("next.txt"), "next");
  EXPECT_EQ(ReadFile("e.txt"), "e");
  EXPECT_FALSE(Exists("b.txt"));
  EXPECT_EQ(ReadFile("after.txt"), "after");
  EXPECT_EQ(ReadFile("blocker"), "a file where a directory would go");
  EXPECT_TRUE(fs::is_directory("taken"));
  EXPECT_EQ(ReadFile("ok.txt"), "ok.txt");
  EXPECT_EQ(ReadFile("d.txt"), "the old d");
  EXPECT_EQ(ReadFile("big.bin"), "the old big");
  EXPECT_EQ(ReadFile("n2.txt"), "n2.txt");
  EXPECT_EQ(ReadFile("small.txt"), "small");
  EXPECT_EQ(ReadFile("c1.txt"), "c1.txt");
  EXPECT_FALSE(Exists("c2.txt"));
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

// An entry may not replace the archive being read, under its own name or
// another name of the same file.
TEST_F(DamagedArchiveTest, NeverWritesOverTheArchiveBeingRead) {
  ZipFixture({"make-entries", "self.zip", "self.zip", "not an archive", "alias.zip",
              "not an archive either", "after.txt", "after"});
  fs::create_hard_link("self.zip", "alias.zip");
  const std::string archive = ReadFile("self.zip");
  EXPECT_EQ(
      Unzip("self"),
      "self opened \nerror opening self.zip\nerror opening alias.zip\n extracting: after.txt\n");
  EXPECT_EQ(ReadFile("self.zip"), archive);
  EXPECT_EQ(ReadFile("after.txt"), "after");
  EXPECT_EQ(Tree("."), (std::set<std::string>{"after.txt", "alias.zip", "self.zip"}));
}

// Entries whose data overlap the data of another entry or the central
// directory are refused: that is how a small archive makes a huge output
// (here 4 entries share one MiB of zeros; in the wild, thousands). An
// archive behind a prefix (a self-extractor stub) is sound and extracts.
TEST_F(DamagedArchiveTest, RefusesOverlappingEntries) {
  ZipFixture({"make-zip-bomb", "bomb.zip", "one.zip"});
  ZipFixture({"make-overlap-into", "into.zip"});
  ZipFixture({"make-behind-stub", "stub.zip", "one.zip"});
  EXPECT_EQ(Unzip("bomb.zip"),
            "bomb.zip opened \n extracting: a\n"
            "skipping overlapping entry b (possible zip bomb)\n"
            "skipping overlapping entry c (possible zip bomb)\n"
            "skipping overlapping entry d (possible zip bomb)\n extracting: z\n");
  EXPECT_EQ(fs::file_size("a"), 1u << 20);
  EXPECT_EQ(Tree("."),
            (std::set<std::string>{"a", "bomb.zip", "into.zip", "one.zip", "stub.zip", "z"}));
  EXPECT_EQ(Unzip("into.zip"),
            "into.zip opened \n extracting: x\nskipping overlapping entry y (possible zip bomb)\n");
  EXPECT_FALSE(Exists("y"));
  fs::remove("a");
  fs::remove("z");
  EXPECT_EQ(Unzip("stub.zip"), "stub.zip opened \n extracting: a\n extracting: z\n");
  EXPECT_EQ(ReadFile("a"), std::string(1 << 20, '\0'));
  EXPECT_EQ(ReadFile("z"), "last");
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

// Archives that try to write outside the current directory.
class HostileArchiveTest : public UnzipTest {};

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
