// QENZip's work through the core function ZipFile, judged by independent
// peers (archive_harness.h: Python's zipfile and Info-ZIP on POSIX systems,
// zip_reader.h on Windows). What needs a POSIX system (FIFOs, devices,
// symbolic links, file-size limits, a second process) is in
// zip_posix_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archive_calls.h"
#include "archive_harness.h"
#include "archive_name_cases.h"

namespace {
namespace fs = std::filesystem;
using namespace archive_test;

class ZipTest : public ScratchTest {};

TEST_F(ZipTest, ArchivesPassThePeerReaders) {
  const struct {
    const char* label;
    std::string data;
    time_t mtime;
  } cases[] = {
      {"empty", "", kSummer},
      {"short text", "hello, archive\n", kWinter},
      {"one read buffer", MixedBytes(16384, 1), kSummer},
      {"one byte more", MixedBytes(16385, 2), kWinter},
      {"mixed 3 MiB", MixedBytes(3 << 20, 3), kSummer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::create_directories("in");
    WriteFile("in/data.bin", c.data);
    SetMtime("in/data.bin", c.mtime);
    EXPECT_EQ(Zip("in/data.bin", "out"), "creating out.zip\nFile : in/data.bin is " +
                                             std::to_string(c.data.size()) + " bytes\n");
    EXPECT_EQ(PeerCheck("out.zip"), 0);
    // Deflated, version 2.0, no flags (no encryption, no UTF-8), no extra.
    EXPECT_EQ(EntriesView("out.zip", "in/data.bin"), "data.bin 8 20 0 0 date ok data ok\n");
    fs::remove_all("in");
    fs::remove("out.zip");
  }
}

// The rows of the name table (archive_name_cases.h) marked |zipped| whose
// name fits its buffer, or does not; the folders their names need are made
// in the current directory.
std::vector<ArchiveNameCase> ZippedNameCases(bool fits) {
  std::vector<ArchiveNameCase> out;
  for (const auto* table : {&ExtensionCases(), &CutCases()}) {
    for (const auto& c : *table) {
      if (!c.zipped || c.fits != fits) continue;
      const fs::path folder = fs::path(c.adjusted).parent_path();
      if (!folder.empty()) fs::create_directories(folder);
      out.push_back(c);
    }
  }
  return out;
}

std::string Shown(const std::string& name) {
  if (name.size() <= 40) return name;
  return name.substr(0, 8) + "... (" + std::to_string(name.size()) + " bytes)";
}

// The archive is written under the adjusted name, and nothing else is.
TEST_F(ZipTest, AdjustsTheArchiveName) {
  WriteFile("data.txt", "abc");
  for (const auto& c : ZippedNameCases(true)) {
    SCOPED_TRACE(Shown(c.requested));
    auto want = Tree(".");
    want.insert(c.adjusted);
    EXPECT_EQ(Zip("data.txt", c.requested),
              "creating " + c.adjusted + "\nFile : data.txt is 3 bytes\n");
    EXPECT_EQ(Tree("."), want);
    EXPECT_EQ(EntriesView(c.adjusted, "data.txt"), "data.txt 8 20 0 0 date ok data ok\n");
    fs::remove(c.adjusted);
  }
}

// An adjusted name beyond the 255 bytes of its buffer is refused before
// anything is created, although its last part would suit the file system.
TEST_F(ZipTest, RefusesNamesThatDoNotFitTheirBuffer) {
  WriteFile("data.txt", "abc");
  for (const auto& c : ZippedNameCases(false)) {
    SCOPED_TRACE(Shown(c.requested));
    const auto before = Tree(".");
    EXPECT_EQ(Zip("data.txt", c.requested), "error opening " + c.adjusted + "\n");
    EXPECT_EQ(Tree("."), before);
  }
}

TEST_F(ZipTest, StoresTheBareName) {
  fs::create_directories("sub/dir");
  WriteFile("sub/dir/a.txt", "bare\n");
  for (const std::string& path : {std::string("sub/dir/a.txt"), std::string("./sub//dir///a.txt"),
                                  work_ + "/sub/dir/a.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Zip(path, "bare"), "creating bare.zip\nFile : " + path + " is 5 bytes\n");
    EXPECT_EQ(EntriesView("bare.zip", "sub/dir/a.txt"), "a.txt 8 20 0 0 date ok data ok\n");
  }
}

TEST_F(ZipTest, ReplacesAnExistingArchive) {
  CopyFixture("old.zip");
  const auto old_size = fs::file_size("old.zip");
  WriteFile("new.txt", "new");
  EXPECT_EQ(Zip("new.txt", "old.zip"), "creating old.zip\nFile : new.txt is 3 bytes\n");
  EXPECT_EQ(EntriesView("old.zip", "new.txt"), "new.txt 8 20 0 0 date ok data ok\n");
  EXPECT_LT(fs::file_size("old.zip"), old_size);
  EXPECT_EQ(PeerCheck("old.zip"), 0);
}

// Every failure leaves the directory as it was: an archive already under
// the target name keeps its bytes and no half-built one stays behind.
TEST_F(ZipTest, ReportsFailuresAndKeepsTheOldArchive) {
  WriteFile("data.txt", "abc");
  fs::create_directory("taken.zip");
  fs::create_directory("folder");
  ExpectZipFailures({
      {"missing file", "missing.txt", "miss",
       "creating miss.zip\nerror in opening missing.txt for reading\n", "miss.zip"},
      {"a directory as file", "folder", "dir",
       "creating dir.zip\nerror in opening folder for reading\n", "dir.zip"},
      {"archive in a missing directory", "data.txt", "nodir/out", "error opening nodir/out.zip\n",
       nullptr},
      {"archive name taken by a directory", "data.txt", "taken", "error opening taken.zip\n",
       nullptr},
  });
}

// The input is opened before the archive is made, so zipping a file into
// an archive of its own name (or another name of it) is refused rather
// than truncating the input first.
TEST_F(ZipTest, RefusesToWriteOverItsInput) {
  WriteFile("notes.zip", "my notes");
  WriteFile("plain.txt", "plain");
  fs::create_hard_link("plain.txt", "hard.zip");
  const struct {
    const char* file;
    const char* archive;
    const char* lines;
  } cases[] = {
      {"notes.zip", "notes", "error opening notes.zip\n"},
      {"plain.txt", "hard", "error opening hard.zip\n"},
  };
  const auto before = Tree(".");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Zip(c.file, c.archive), c.lines);
  }
  EXPECT_EQ(Tree("."), before);
  EXPECT_EQ(ReadFile("notes.zip"), "my notes");
  EXPECT_EQ(ReadFile("plain.txt"), "plain");
}

}  // namespace
