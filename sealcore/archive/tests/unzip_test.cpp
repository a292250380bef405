// QENUnzip's work through the core function UnzipArchive, on archives that
// Python's zipfile made when the tests were built (archive_fixture_set.py):
// sound ones, damaged ones, and hostile ones that try to write outside the
// current directory. What needs a POSIX system (Info-ZIP's archives, FIFOs,
// symbolic links, control bytes in names, file-size limits) is in
// unzip_posix_test.cpp.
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

TEST_F(UnzipTest, ExtractsWhatPythonWrote) {
  // Nested folders without directory entries, stored and deflated entries,
  // one zip64 entry; dates taken from the files' local times.
  CopyFixture("tree.zip", "py.zip");
  EXPECT_EQ(Unzip("py.zip"), "py.zip opened \n" + FixtureText("tree.zip.lines"));
  fs::remove("py.zip");
  ExpectExtractedLike(FixturePath("tree-src"));
  // The DOS time is whole: extracted times land on even seconds.
  EXPECT_EQ(Mtime("top.txt"), kSummer - 1);
  EXPECT_EQ(Mtime("empty.txt"), kWinter);
}

TEST_F(UnzipTest, ReadsBackslashesAndLongNamesAsPaths) {
  // Archives made on Windows may separate folders with "\\"; and a stored
  // path longer than 255 bytes is written in full, never cut short.
  const std::string deep =
      std::string(100, 'p') + "/" + std::string(100, 'q') + "/" + std::string(100, 'r') + ".txt";
  CopyFixture("win.zip");
  // The lines show the name as stored; only the path on disk uses "/".
  EXPECT_EQ(Unzip("win.zip"),
            "win.zip opened \n extracting: dir\\sub\\file.txt\n extracting: " + deep + "\n");
  EXPECT_EQ(ReadFile("dir/sub/file.txt"), "windows");
  EXPECT_EQ(ReadFile(deep), "deep");
}

TEST_F(UnzipTest, PrintsNamesAsStored) {
  WriteFile("blocker", "a file where a directory would go");
  // The entries of names.zip, in its order, each holding "x".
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
  };
  std::string expected = "names.zip opened \n";
  for (const auto& c : cases) expected += c.lines;
  CopyFixture("names.zip");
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

// A level of the chain that cannot be made (here: a file in its place)
// leaves the next level without a parent: that level is named and the entry
// given up. The last level alone fails without a line of its own.
TEST_F(UnzipTest, ReportsDirectoriesItCannotCreate) {
  WriteFile("file", "in the way");
  fs::create_directory("real");
  WriteFile("real/file", "in the way too");
  // One archive of one entry each, chainN.zip in this order.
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
      {"file\\sub\\x.txt", "couldn't create directory file\\sub\nerror opening file\\sub\\x.txt\n"},
      {"real/new/deeper/x.txt", " extracting: real/new/deeper/x.txt\n"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    CopyFixture("chain" + std::to_string(++number) + ".zip", "chain.zip");
    EXPECT_EQ(Unzip("chain.zip"), "chain.zip opened \n" + c.lines);
    fs::remove("chain.zip");
  }
  EXPECT_EQ(ReadFile("file"), "in the way");
  EXPECT_EQ(ReadFile("real/file"), "in the way too");
  EXPECT_EQ(ReadFile("real/new/deeper/x.txt"), "x");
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
    bool valid;
  } cases[] = {
      {"valid.txt", true},     {"day0.txt", false},    {"feb30.txt", false},
      {"feb29.txt", false},    {"month0.txt", false},  {"month13.txt", false},
      {"hour24.txt", false},   {"minute60.txt", false}, {"second60.txt", false},
  };
  std::string expected = "dates.zip opened \n";
  for (const auto& c : cases) expected += std::string(" extracting: ") + c.name + "\n";
  // The builder printed the date fields as the archive holds them, so the
  // test knows it was built as meant.
  EXPECT_EQ(
      FixtureText("dates.zip.out"),
      "valid.txt 2021 6 15 13 45 58\nday0.txt 2021 6 0 12 0 0\nfeb30.txt 2021 2 30 12 0 0\n"
      "feb29.txt 2021 2 29 12 0 0\nmonth0.txt 2021 0 15 12 0 0\nmonth13.txt 2021 13 15 12 0 0\n"
      "hour24.txt 2021 6 15 24 0 0\nminute60.txt 2021 6 15 12 60 0\n"
      "second60.txt 2021 6 15 12 0 60\n");
  CopyFixture("dates.zip");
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

TEST_F(UnzipTest, TriesTheZipSuffix) {
  fs::create_directory("d");
  const std::string a251 = "d/" + std::string(249, 'a');
  const std::string a252 = "d/" + std::string(250, 'a');
  for (const std::string& archive :
       {std::string("pack.zip"), std::string("both"), std::string("both.zip"), a251 + ".zip",
        a252 + ".zip"}) {
    CopyFixture(archive);
  }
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
  CopyFixture("cut.zip");
  for (const std::string& name :
       {std::string("nothere"), std::string("junk.zip"), std::string("junk"), std::string("folder"),
        std::string("folder.zip"), std::string("cut"), std::string(256, 'n')}) {
    SCOPED_TRACE(name.substr(0, 20));
    const auto before = Tree(".");
    EXPECT_EQ(Unzip(name), "Cannot open " + name + " or " + name + ".zip\n");
    EXPECT_EQ(Tree("."), before);
  }
}

TEST_F(DamagedArchiveTest, ReportsEachEntryAndGoesOn) {
  for (const char* archive : {"crc.zip", "inflate.zip", "bzip2.zip", "blocked.zip", "count.zip",
                              "central1.zip", "central2.zip"}) {
    CopyFixture(archive);
  }
  WriteFile("blocker", "a file where a directory would go");
  fs::create_directory("taken");
  // Entries that fail part way leave existing files as they were.
  WriteFile("d.txt", "the old d");
  const struct {
    const char* archive;
    std::string lines;
  } cases[] = {
      // The damaged data is kept: it is written in full, then reported.
      {"crc.zip",
       "crc.zip opened \n extracting: bad.txt\nerror -105 with zipfile in unzCloseCurrentFile\n"
       " extracting: next.txt\n"},
      {"inflate.zip",
       "inflate.zip opened \n extracting: d.txt\nerror -3 with zipfile in unzReadCurrentFile\n"
       " extracting: e.txt\n"},
      // A method minizip cannot decode is refused, not written raw.
      {"bzip2.zip",
       "bzip2.zip opened \nerror -103 with zipfile in unzOpenCurrentFilePassword\n"
       " extracting: after.txt\n"},
      {"blocked.zip",
       "blocked.zip opened \nerror opening blocker/x.txt\nerror opening taken\n extracting: "
       "ok.txt\n"},
      // A broken directory record ends the extraction with a line.
      {"central1.zip",
       "central1.zip opened \nerror -103 with zipfile in unzGetCurrentFileInfo\n"},
      {"central2.zip",
       "central2.zip opened \n extracting: c1.txt\nerror -103 with zipfile in "
       "unzGetCurrentFileInfo\n"},
      // The end record claims one entry more than the directory holds.
      {"count.zip",
       "count.zip opened \n extracting: n1.txt\n extracting: n2.txt\nerror -103 with zipfile "
       "in unzGetCurrentFileInfo\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    EXPECT_EQ(Unzip(c.archive), c.lines);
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
  EXPECT_EQ(ReadFile("n2.txt"), "n2.txt");
  EXPECT_EQ(ReadFile("c1.txt"), "c1.txt");
  EXPECT_FALSE(Exists("c2.txt"));
}

// An entry may not replace the archive being read, under its own name or
// another name of the same file.
TEST_F(DamagedArchiveTest, NeverWritesOverTheArchiveBeingRead) {
  CopyFixture("self.zip");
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
  for (const char* archive : {"bomb.zip", "one.zip", "into.zip", "stub.zip"}) CopyFixture(archive);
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

// Names that climb out of the current directory, or name a root or a
// drive, are skipped; nothing is written outside the work directory.
TEST_F(HostileArchiveTest, SkipsNamesThatLeaveTheWorkDirectory) {
  const std::vector<std::string> unsafe = {
      "../escape1.txt", "..\\escape2.txt", "sub/../../escape3.txt", "sub\\..\\..\\escape4.txt",
      "sub/../inside.txt", "/abs1.txt", "\\abs2.txt", "C:escape5.txt", "c:\\escape6.txt", "../",
      "../newdir/",
  };
  CopyFixture("unsafe.zip");
  std::string expected = "unsafe.zip opened \n extracting: before.txt\n";
  for (const auto& n : unsafe) expected += "skipping unsafe entry " + n + "\n";
  expected += " extracting: after.txt\n";
  EXPECT_EQ(Unzip("unsafe.zip"), expected);
  EXPECT_EQ(Tree(root_), (std::set<std::string>{"work/", "work/after.txt", "work/before.txt",
                                                "work/unsafe.zip"}));
  EXPECT_EQ(ReadFile("before.txt"), "ok");
}

}  // namespace
