// QENZip's work through the core function ZipFile, judged by independent
// peers: Python's zipfile (zip_fixtures.py) and Info-ZIP's unzip.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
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

// What Python's zipfile sees in |archive|: one line per entry with its name,
// method, version needed, flags, extra length, whether its date is the local
// time of |source|'s mtime at DOS precision, and whether its data equals the
// file |source| (an empty |source| skips both checks).
std::string PythonView(const std::string& archive, const std::string& source) {
  if (source.empty()) return ZipFixture({"entries", archive});
  return ZipFixture({"entries", archive, source});
}

class ZipTest : public ScratchTest {};

TEST_F(ZipTest, ArchivesPassInfoZipAndPython) {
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
    EXPECT_EQ(Shell("unzip -tqq out.zip"), 0);
    // Deflated, version 2.0, no flags (no encryption, no UTF-8), no extra.
    EXPECT_EQ(PythonView("out.zip", "in/data.bin"), "data.bin 8 20 0 0 date ok data ok\n");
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
    EXPECT_EQ(PythonView(c.adjusted, "data.txt"), "data.txt 8 20 0 0 date ok data ok\n");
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
    EXPECT_EQ(PythonView("bare.zip", "sub/dir/a.txt"), "a.txt 8 20 0 0 date ok data ok\n");
  }
}

// Names are bytes in the user's code set; they go into the archive and back
// out unchanged, without the UTF-8 flag (so readers take them as code page
// 437, which maps every byte, and Python's view can be turned back).
TEST_F(ZipTest, KeepsNameBytesAsGiven) {
  const std::string names[] = {"\xe7\xad\xbe\xe5\x90\x8d.txt",  // UTF-8
                               "\xc7\xa9\xc3\xfb.txt"};         // GB18030
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    WriteFile(name, "named");
    EXPECT_EQ(Zip(name, "names"), "creating names.zip\nFile : " + name + " is 5 bytes\n");
    EXPECT_EQ(ZipFixture({"name-bytes", "names.zip", name}), "0 True\n");
    fs::remove(name);
    EXPECT_EQ(Unzip("names"), "names opened \n extracting: " + name + "\n");
    EXPECT_EQ(ReadFile(name), "named");
    fs::remove(name);
  }
}

TEST_F(ZipTest, ReplacesAnExistingArchive) {
  ZipFixture({"make-commented", "old.zip"});
  const auto old_size = fs::file_size("old.zip");
  WriteFile("new.txt", "new");
  EXPECT_EQ(Zip("new.txt", "old.zip"), "creating old.zip\nFile : new.txt is 3 bytes\n");
  EXPECT_EQ(PythonView("old.zip", "new.txt"), "new.txt 8 20 0 0 date ok data ok\n");
  EXPECT_LT(fs::file_size("old.zip"), old_size);
  EXPECT_EQ(Shell("unzip -tqq old.zip"), 0);
}
// Every failure leaves the directory as it was: an archive already under
// the target name keeps its bytes and no half-built one stays behind.
// Special files are refused without blocking on them.
TEST_F(ZipTest, ReportsFailuresAndKeepsTheOldArchive) {
  WriteFile("data.txt", "abc");
  fs::create_directory("taken.zip");
  fs::create_directory("folder");
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  const std::string long_path = "d/" + std::string(70000, 'n');
  const struct {
    const char* label;
    std::string file;
    std::string archive;
    std::string lines;
    const char* old;  // an archive there before, or nullptr
  } cases[] = {
      {"missing file", "missing.txt", "miss",
       "creating miss.zip\nerror in opening missing.txt for reading\n", "miss.zip"},
      {"a directory as file", "folder", "dir",
       "creating dir.zip\nerror in opening folder for reading\n", "dir.zip"},
      {"a FIFO without a writer", "fifo", "fifo",
       "creating fifo.zip\nerror in opening fifo for reading\n", "fifo.zip"},
      {"a device without end", "/dev/zero", "zero",
       "creating zero.zip\nerror in opening /dev/zero for reading\n", nullptr},
      // Reading address 0 of our own memory fails (EIO); it has no end to seek.
      {"unreadable data", "/proc/self/mem", "mem",
       "creating mem.zip\nFile : /proc/self/mem is 0 bytes\nerror in reading /proc/self/mem\n",
       "mem.zip"},
      {"archive in a missing directory", "data.txt", "nodir/out", "error opening nodir/out.zip\n",
       nullptr},
      {"archive name taken by a directory", "data.txt", "taken", "error opening taken.zip\n",
       nullptr},
      // minizip refuses a stored name longer than a header's 16-bit field.
      {"stored name too long", long_path, "long",
       "creating long.zip\nerror in opening " + long_path + " in zipfile\n", "long.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.old) WriteFile(c.old, "the old archive");
    const auto before = Tree(".");
    ChildLimits limits;
    limits.max_seconds = 20;
    EXPECT_EQ(Zip(c.file, c.archive, limits), c.lines);
    EXPECT_EQ(Tree("."), before);
    if (c.old) {
      EXPECT_EQ(ReadFile(c.old), "the old archive");
    }
  }
}

// The input is opened before the archive is made, so zipping a file into
// an archive of its own name (or another name of it) is refused rather
// than truncating the input first.
TEST_F(ZipTest, RefusesToWriteOverItsInput) {
  WriteFile("notes.zip", "my notes");
  WriteFile("plain.txt", "plain");
  fs::create_hard_link("plain.txt", "hard.zip");
  fs::create_symlink("plain.txt", "soft.zip");
  const struct {
    const char* file;
    const char* archive;
    const char* lines;
  } cases[] = {
      {"notes.zip", "notes", "error opening notes.zip\n"},
      {"plain.txt", "hard", "error opening hard.zip\n"},
      {"plain.txt", "soft", "error opening soft.zip\n"},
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

// An existing archive reached through a symbolic link is replaced where the
// link leads, as writing through it would; the link stays a link.
TEST_F(ZipTest, ReplacesAnArchiveWhereItsLinkLeads) {
  fs::create_directory("store");
  WriteFile("store/real.zip", "old");
  fs::create_symlink("store/real.zip", "current.zip");
  WriteFile("data.txt", "abc");
  EXPECT_EQ(Zip("data.txt", "current"), "creating current.zip\nFile : data.txt is 3 bytes\n");
  EXPECT_TRUE(fs::is_symlink("current.zip"));
  EXPECT_EQ(PythonView("store/real.zip", "data.txt"), "data.txt 8 20 0 0 date ok data ok\n");
  EXPECT_EQ(Tree("."),
            (std::set<std::string>{"current.zip", "data.txt", "store/", "store/real.zip"}));
}

// A file that grows while it is read: the entry holds exactly the bytes
// measured at the start, so its headers (without zip64) stay true. The
// growth runs in this process while the call runs in its child; whenever
// the measurement falls, the entry must match the size printed.
TEST_F(ZipTest, StoresTheSizeMeasuredAtTheStart) {
  const std::string start = MixedBytes(8 << 20, 11);
  WriteFile("grow.bin", start);
  // The grower is a process, not a thread: the zip call runs in a child
  // forked from this process, and a fork while a thread runs can inherit a
  // lock that thread held (the sanitizer runtime's among them) and hang.
  const std::string chunk = MixedBytes(1 << 16, 12);
  const pid_t grower = fork();
  ASSERT_GE(grower, 0);
  if (grower == 0) {
    const int fd = open("grow.bin", O_WRONLY | O_APPEND);
    for (int i = 0; i < 1024; ++i) {
      if (write(fd, chunk.data(), chunk.size()) < 0) break;
      usleep(200);
    }
    _exit(0);
  }
  const std::string out = Zip("grow.bin", "grow");
  kill(grower, SIGKILL);
  waitpid(grower, nullptr, 0);
  const std::string prefix = "creating grow.zip\nFile : grow.bin is ";
  ASSERT_EQ(out.rfind(prefix, 0), 0u) << out;
  const size_t measured = std::stoul(out.substr(prefix.size()));
  EXPECT_EQ(out, prefix + std::to_string(measured) + " bytes\n");
  EXPECT_EQ(Shell("unzip -tqq grow.zip"), 0);
  EXPECT_EQ(ZipFixture({"prefix-of", "grow.zip", "grow.bin"}),
            std::to_string(measured) + " True\n");
}

// The archive may not grow beyond a limit (RLIMIT_FSIZE): a big file fails
// while its data is written, a small one only when its entry is closed and
// minizip flushes what it buffered.
TEST_F(ZipTest, ReportsFailedWrites) {
  WriteFile("big.bin", MixedBytes(1 << 20, 4));
  WriteFile("small.bin", MixedBytes(10000, 8));
  const struct {
    const char* file;
    rlim_t limit;
    const char* lines;
  } cases[] = {
      {"big.bin", 64 << 10,
       "creating lim.zip\nFile : big.bin is 1048576 bytes\nerror in writing big.bin in the "
       "zipfile\n"},
      {"small.bin", 100,
       "creating lim.zip\nFile : small.bin is 10000 bytes\nerror in closing small.bin in the "
       "zipfile\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ChildLimits limits;
    limits.max_file_size = c.limit;
    EXPECT_EQ(Zip(c.file, "lim", limits), c.lines);
    fs::remove("lim.zip");
  }
}

}  // namespace
