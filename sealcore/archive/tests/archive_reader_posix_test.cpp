// zip_reader.h judges our archives where Python cannot run (Windows under
// wine). Here, where Python runs, the reader must see what Python's zipfile
// sees, line for line, and find the damage Python and Info-ZIP find.
#include <gtest/gtest.h>

#include <string>

#include "archive_calls.h"
#include "archive_harness.h"
#include "zip_reader.h"

namespace {
using namespace archive_test;

class ZipReaderTest : public ScratchTest {};

ZipArchive Read(const std::string& path) {
  ZipArchive archive;
  std::string why;
  EXPECT_TRUE(ReadZip(path, &archive, &why)) << why;
  return archive;
}

TEST_F(ZipReaderTest, SeesWhatPythonSees) {
  WriteFile("data.bin", MixedBytes(100000, 9));
  SetMtime("data.bin", kSummer);
  WriteFile("other.bin", "other");
  SetMtime("other.bin", kWinter);
  Zip("data.bin", "ours");
  for (const char* fixture :
       {"tree.zip", "win.zip", "names.zip", "dates.zip", "old.zip", "stub.zip", "unsafe.zip"}) {
    CopyFixture(fixture);
  }
  for (const char* archive : {"ours.zip", "tree.zip", "win.zip", "names.zip", "dates.zip",
                              "old.zip", "stub.zip", "unsafe.zip"}) {
    SCOPED_TRACE(archive);
    EXPECT_EQ(EntriesLines(Read(archive), false, {}, {}), ZipFixture({"entries", archive}));
  }
  // A date and data that match, and ones that do not.
  for (const char* source : {"data.bin", "other.bin"}) {
    SCOPED_TRACE(source);
    EXPECT_EQ(EntriesLines(Read("ours.zip"), true, LocalDateTime(Mtime(source)), ReadFile(source)),
              ZipFixture({"entries", "ours.zip", source}));
  }
}

TEST_F(ZipReaderTest, FindsDamagedEntries) {
  const struct {
    const char* archive;
    const char* entry;
    bool sound;
  } cases[] = {
      {"crc.zip", "bad.txt", false},   {"crc.zip", "next.txt", true},
      {"inflate.zip", "d.txt", false}, {"inflate.zip", "e.txt", true},
      {"into.zip", "y", false},        {"tree.zip", "a/b/c/deep.txt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " " + c.entry);
    CopyFixture(c.archive);
    bool found = false;
    for (const ZipEntry& entry : Read(c.archive).entries) {
      if (entry.name != c.entry) continue;
      found = true;
      EXPECT_EQ(entry.sound, c.sound);
    }
    EXPECT_TRUE(found);
    // Info-ZIP agrees about the archive as a whole.
    EXPECT_EQ(Shell(std::string("unzip -tqq ") + c.archive + " >/dev/null 2>&1") == 0,
              std::string(c.archive) == "tree.zip");
  }
  ZipArchive archive;
  std::string why;
  CopyFixture("cut.zip");
  EXPECT_FALSE(ReadZip("cut.zip", &archive, &why));
}

}  // namespace
