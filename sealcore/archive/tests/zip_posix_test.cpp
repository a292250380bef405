// QENZip's work through the core function ZipFile where POSIX systems go
// beyond Windows: name bytes in any code set, FIFOs, devices and /proc,
// symbolic links, a file that grows while a second process writes it, and
// file-size limits. Judged by Python's zipfile (zip_fixtures.py) and
// Info-ZIP's unzip.
#include <fcntl.h>
#include <sys/resource.h>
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

namespace {
namespace fs = std::filesystem;
using namespace archive_test;

class ZipPosixTest : public ScratchTest {};

// Names are bytes in the user's code set; they go into the archive and back
// out unchanged, without the UTF-8 flag (so readers take them as code page
// 437, which maps every byte, and Python's view can be turned back).
TEST_F(ZipPosixTest, KeepsNameBytesAsGiven) {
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

// Special files are refused without blocking on them, and a stored name
// minizip cannot hold fails; the directory stays as it was and an old
// archive keeps its bytes.
TEST_F(ZipPosixTest, ReportsFailuresOnSpecialFilesAndKeepsTheOldArchive) {
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  const std::string long_path = "d/" + std::string(70000, 'n');
  const std::vector<ZipFailure> cases = {
      {"a FIFO without a writer", "fifo", "fifo",
       "creating fifo.zip\nerror in opening fifo for reading\n", "fifo.zip"},
      {"a device without end", "/dev/zero", "zero",
       "creating zero.zip\nerror in opening /dev/zero for reading\n", nullptr},
      // Reading address 0 of our own memory fails (EIO); it has no end to seek.
      {"unreadable data", "/proc/self/mem", "mem",
       "creating mem.zip\nFile : /proc/self/mem is 0 bytes\nerror in reading /proc/self/mem\n",
       "mem.zip"},
      // minizip refuses a stored name longer than a header's 16-bit field.
      {"stored name too long", long_path, "long",
       "creating long.zip\nerror in opening " + long_path + " in zipfile\n", "long.zip"},
  };
  ChildLimits limits;
  limits.max_seconds = 20;
  ExpectZipFailures(cases, limits);
}

// Another name of the input, a symbolic link, is refused as the input's own
// name is (zip_test.cpp).
TEST_F(ZipPosixTest, RefusesToWriteOverItsInputThroughALink) {
  WriteFile("plain.txt", "plain");
  fs::create_symlink("plain.txt", "soft.zip");
  const auto before = Tree(".");
  EXPECT_EQ(Zip("plain.txt", "soft"), "error opening soft.zip\n");
  EXPECT_EQ(Tree("."), before);
  EXPECT_EQ(ReadFile("plain.txt"), "plain");
}

// An existing archive reached through a symbolic link is replaced where the
// link leads, as writing through it would; the link stays a link.
TEST_F(ZipPosixTest, ReplacesAnArchiveWhereItsLinkLeads) {
  fs::create_directory("store");
  WriteFile("store/real.zip", "old");
  fs::create_symlink("store/real.zip", "current.zip");
  WriteFile("data.txt", "abc");
  EXPECT_EQ(Zip("data.txt", "current"), "creating current.zip\nFile : data.txt is 3 bytes\n");
  EXPECT_TRUE(fs::is_symlink("current.zip"));
  EXPECT_EQ(EntriesView("store/real.zip", "data.txt"), "data.txt 8 20 0 0 date ok data ok\n");
  EXPECT_EQ(Tree("."),
            (std::set<std::string>{"current.zip", "data.txt", "store/", "store/real.zip"}));
}

// A file that grows while it is read: the entry holds exactly the bytes
// measured at the start, so its headers (without zip64) stay true. The
// growth runs in this process while the call runs in its child; whenever
// the measurement falls, the entry must match the size printed.
TEST_F(ZipPosixTest, StoresTheSizeMeasuredAtTheStart) {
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
  EXPECT_EQ(PeerCheck("grow.zip"), 0);
  EXPECT_EQ(ZipFixture({"prefix-of", "grow.zip", "grow.bin"}),
            std::to_string(measured) + " True\n");
}

// The archive may not grow beyond a limit (RLIMIT_FSIZE): a big file fails
// while its data is written, a small one only when its entry is closed and
// minizip flushes what it buffered.
TEST_F(ZipPosixTest, ReportsFailedWrites) {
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
