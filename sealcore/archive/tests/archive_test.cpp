// QENZip and QENUnzip behaviour through the core functions, judged by
// independent peers: Python's zipfile and Info-ZIP's zip and unzip.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_harness.h"
#include "sealcore/archive/unzip_archive.h"
#include "sealcore/archive/zip_file.h"

namespace {
namespace fs = std::filesystem;
using namespace archive_test;

std::string Zip(const std::string& file, const std::string& archive, ChildLimits limits = {}) {
  return CaptureStdout(
      [&] {
        sealcore::ZipFile(file.c_str(), archive.c_str());
        return 0;
      },
      limits);
}

std::string Unzip(const std::string& archive, ChildLimits limits = {}) {
  return CaptureStdout(
      [&] {
        sealcore::UnzipArchive(archive.c_str());
        return 0;
      },
      limits);
}

// A moment with an odd second, in summer time in kTimeZone.
constexpr time_t kSummer = 1623779159;  // 2021-06-15 13:45:59 EDT
constexpr time_t kWinter = 1610736358;  // 2021-01-15 13:45:58 EST

// What Python's zipfile sees in |archive|: one line per entry with its name,
// method, version needed, flags, extra length, whether its date is the local
// time of |source|'s mtime at DOS precision, and whether its data equals the
// file |source| (an empty |source| skips both checks).
std::string PythonView(const std::string& archive, const std::string& source) {
  return Python(
      "import os, time, zipfile\n"
      "src = " +
      PyQuote(source) +
      "\n"
      "with zipfile.ZipFile(" +
      PyQuote(archive) +
      ") as z:\n"
      "    if z.comment: print('comment', z.comment)\n"
      "    for i in z.infolist():\n"
      "        line = [i.filename, i.compress_type, i.extract_version, i.flag_bits, len(i.extra)]\n"
      "        if src:\n"
      "            lt = time.localtime(os.stat(src).st_mtime)\n"
      "            want = tuple(lt[:5]) + (lt[5] // 2 * 2,)\n"
      "            line.append('date ok' if i.date_time == want else 'date %s != %s' % "
      "(i.date_time, want))\n"
      "            line.append('data ok' if z.read(i) == open(src, 'rb').read() else 'data "
      "differs')\n"
      "        print(*line)\n");
}

// The lines QENUnzip prints for a sound archive, derived from Python's view
// of its entry order.
std::string ExpectedUnzipLines(const std::string& archive, const std::string& name_given) {
  return name_given + " opened \n" +
         Python(
             "import zipfile\n"
             "for n in zipfile.ZipFile(" +
             PyQuote(archive) +
             ").namelist():\n"
             "    print(('creating directory ' if n.endswith('/') else ' extracting: ') + n)\n");
}

// --------------------------------------------------------------------------
// QENZip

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

TEST_F(ZipTest, AdjustsTheArchiveName) {
  const struct {
    const char* requested;
    const char* written;
  } cases[] = {
      {"backup", "backup.zip"},
      {"backup.dat", "backup.zip"},
      {"backup.tar.gz", "backup.tar.zip"},
      {"backup.jpeg", "backup.zip"},
      {"out.c", "out.zip"},
      {"sub/backup.zip", "sub/backup.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    fs::create_directory("sub");
    WriteFile("data.txt", "abc");
    EXPECT_EQ(Zip("data.txt", c.requested),
              std::string("creating ") + c.written + "\nFile : data.txt is 3 bytes\n");
    std::set<std::string> want = {"data.txt", "sub/", c.written};
    EXPECT_EQ(Tree("."), want);
    EXPECT_EQ(PythonView(c.written, ""), "data.txt 8 20 0 0\n");
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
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
    EXPECT_EQ(Python("import zipfile\n"
                     "(i,) = zipfile.ZipFile('names.zip').infolist()\n"
                     "print(i.flag_bits & 0x800, i.filename.encode('cp437') == " +
                     PyQuote(name) + ".encode('latin-1'))\n"),
              "0 True\n");
    fs::remove(name);
    EXPECT_EQ(Unzip("names"), "names opened \n extracting: " + name + "\n");
    EXPECT_EQ(ReadFile(name), "named");
    fs::remove(name);
  }
}

TEST_F(ZipTest, ReplacesAnExistingArchive) {
  Python(
      "import zipfile\n"
      "with zipfile.ZipFile('old.zip', 'w') as z:\n"
      "    z.comment = b'x' * 1000\n"
      "    for n in ('one', 'two', 'three'): z.writestr(n, n * 5000)\n");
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
  EXPECT_EQ(Python("import zipfile\n"
                   "(i,) = zipfile.ZipFile('grow.zip').infolist()\n"
                   "data = zipfile.ZipFile('grow.zip').read(i)\n"
                   "print(i.file_size, data == open('grow.bin', 'rb').read()[:len(data)])\n"),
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

// The name is cut to the 255 bytes of its buffer first, then adjusted; an
// adjusted name beyond 255 bytes is refused before anything is created.
TEST_F(ZipTest, RefusesNamesThatDoNotFitTheirBuffer) {
  WriteFile("data.txt", "abc");
  fs::create_directory("d");
  const std::string a249 = "d/" + std::string(249, 'a');  // 251 bytes
  const struct {
    std::string requested;
    std::string adjusted;
    bool written;
  } cases[] = {
      {a249, a249 + ".zip", true},  // 255 bytes
      {"d/" + std::string(250, 'a'), "d/" + std::string(250, 'a') + ".zip", false},
      {"d/" + std::string(248, 'b') + ".dat", "d/" + std::string(248, 'b') + ".zip", true},
      // Cut to 255 bytes, the name keeps no "." at all.
      {"d/" + std::string(300, 'c') + ".dat", "d/" + std::string(253, 'c') + ".zip", false},
      // The last "." comes early: in a directory part, or before the cut.
      {"d.x/" + std::string(300, 'e'), "d.zip", true},
      {"d/" + std::string(240, 'f') + ".x" + std::string(100, 'g') + ".dat",
       "d/" + std::string(240, 'f') + ".zip", true},
      {a249 + ".ab" + std::string(50, 'h'), a249 + ".zip", true},
      // The last "." of the cut name sits at byte 253: "zip" does not fit.
      {"d/" + std::string(251, 'i') + ".ab" + std::string(50, 'j'),
       "d/" + std::string(251, 'i') + ".zip", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested.substr(0, 4) + "... " + std::to_string(c.requested.size()));
    const auto before = Tree(".");
    const std::string out = Zip("data.txt", c.requested);
    if (!c.written) {
      EXPECT_EQ(out, "error opening " + c.adjusted + "\n");
      EXPECT_EQ(Tree("."), before);
    } else {
      EXPECT_EQ(out, "creating " + c.adjusted + "\nFile : data.txt is 3 bytes\n");
      EXPECT_EQ(PythonView(c.adjusted, "data.txt"), "data.txt 8 20 0 0 date ok data ok\n");
      fs::remove(c.adjusted);
    }
  }
}

// --------------------------------------------------------------------------
// QENUnzip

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
  Python(
      "import os, time, zipfile\n"
      "src = " +
      PyQuote(root_ + "/src") +
      "\n"
      "with zipfile.ZipFile('py.zip', 'w') as z:\n"
      "    for rel in ['top.txt', 'empty.txt', 'a/b/c/deep.txt', 'a/b/stored.bin', "
      "'a/other/empty.bin']:\n"
      "        p = os.path.join(src, rel)\n"
      "        i = zipfile.ZipInfo(rel, time.localtime(os.stat(p).st_mtime)[:6])\n"
      "        i.compress_type = zipfile.ZIP_STORED if rel.endswith('.bin') else "
      "zipfile.ZIP_DEFLATED\n"
      "        with open(p, 'rb') as f, z.open(i, 'w', force_zip64=(rel == 'top.txt')) as o:\n"
      "            o.write(f.read())\n");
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
  Python(
      "import zipfile\n"
      "with zipfile.ZipFile('win.zip', 'w') as z:\n"
      "    z.writestr('dir\\\\sub\\\\file.txt', 'windows')\n"
      "    z.writestr(" +
      PyQuote(deep) + ", 'deep')\n");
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
  std::string script = "import zipfile\nwith zipfile.ZipFile('names.zip', 'w') as z:\n";
  std::string expected = "names.zip opened \n";
  for (const auto& c : cases) {
    script += "    z.writestr(zipfile.ZipInfo(" + PyQuote(c.stored) + "), 'x')\n";
    expected += c.lines;
  }
  Python(script);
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
    Python("import zipfile\nzipfile.ZipFile('chain.zip', 'w').writestr(" + PyQuote(c.stored) +
           ", 'x')\n");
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
    const char* date_time;  // Python's tuple, written into the headers as is
    bool valid;
  } cases[] = {
      {"valid.txt", "(2021, 6, 15, 13, 45, 58)", true},
      {"day0.txt", "(2021, 6, 0, 12, 0, 0)", false},
      {"feb30.txt", "(2021, 2, 30, 12, 0, 0)", false},
      {"feb29.txt", "(2021, 2, 29, 12, 0, 0)", false},
      {"month0.txt", "(2021, 0, 15, 12, 0, 0)", false},
      {"month13.txt", "(2021, 13, 15, 12, 0, 0)", false},
      {"hour24.txt", "(2021, 6, 15, 24, 0, 0)", false},
      {"minute60.txt", "(2021, 6, 15, 12, 60, 0)", false},
      {"second60.txt", "(2021, 6, 15, 12, 0, 60)", false},
  };
  std::string script = "import zipfile\nwith zipfile.ZipFile('dates.zip', 'w') as z:\n";
  std::string expected = "dates.zip opened \n";
  for (const auto& c : cases) {
    script += std::string("    z.writestr(zipfile.ZipInfo('") + c.name + "', " + c.date_time +
              "), 'dated')\n";
    expected += std::string(" extracting: ") + c.name + "\n";
  }
  // The date fields as the archive holds them, so the test knows it built
  // what it meant to.
  script +=
      "for i in zipfile.ZipFile('dates.zip').infolist():\n"
      "    print(i.filename, *i.date_time)\n";
  EXPECT_EQ(
      Python(script),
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
    Python("import zipfile\nzipfile.ZipFile(" + PyQuote(archive) + ", 'w').writestr(" +
           PyQuote(entry) + ", 'x')\n");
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
  Python(
      "import zipfile\n"
      "zipfile.ZipFile('full.zip', 'w').writestr('f.txt', 'x' * 1000)\n"
      "data = open('full.zip', 'rb').read()\n"
      "open('cut.zip', 'wb').write(data[:len(data) // 2])\n");
  fs::remove("full.zip");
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
  Python(
      "import zipfile\n"
      "def patch(name, entry, fn):\n"
      "    with zipfile.ZipFile(name) as z: i = z.getinfo(entry)\n"
      "    data = bytearray(open(name, 'rb').read())\n"
      "    fn(data, i.header_offset + 30 + len(entry.encode()) + len(i.extra))\n"
      "    open(name, 'wb').write(data)\n"
      "with zipfile.ZipFile('crc.zip', 'w') as z:\n"
      "    z.writestr('bad.txt', b'hello world ' * 10)\n"
      "    z.writestr('next.txt', b'next')\n"
      "def flip(d, at): d[at + 3] ^= 0x20\n"
      "patch('crc.zip', 'bad.txt', flip)\n"
      "with zipfile.ZipFile('inflate.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.writestr('d.txt', b'abc' * 1000)\n"
      "    z.writestr('e.txt', b'e')\n"
      "def garble(d, at): d[at:at + 8] = b'\\xff' * 8\n"
      "patch('inflate.zip', 'd.txt', garble)\n"
      "with zipfile.ZipFile('bzip2.zip', 'w') as z:\n"
      "    z.writestr('b.txt', b'bz' * 100, compress_type=zipfile.ZIP_BZIP2)\n"
      "    z.writestr('after.txt', b'after')\n"
      "with zipfile.ZipFile('blocked.zip', 'w') as z:\n"
      "    for n in ('blocker/x.txt', 'taken', 'ok.txt'): z.writestr(n, n)\n"
      "def central(name, nth):\n"
      "    with zipfile.ZipFile(name, 'w') as z:\n"
      "        for n in ('c1.txt', 'c2.txt'): z.writestr(n, n)\n"
      "    data = bytearray(open(name, 'rb').read())\n"
      "    at = -1\n"
      "    for _ in range(nth): at = data.index(b'PK\\x01\\x02', at + 1)\n"
      "    data[at + 2] = 9\n"
      "    open(name, 'wb').write(data)\n"
      "with zipfile.ZipFile('count.zip', 'w') as z:\n"
      "    for n in ('n1.txt', 'n2.txt'): z.writestr(n, n)\n"
      "data = bytearray(open('count.zip', 'rb').read())\n"
      "end = data.rindex(b'PK\\x05\\x06')\n"
      "data[end + 8:end + 12] = b'\\x03\\x00\\x03\\x00'\n"
      "open('count.zip', 'wb').write(data)\n"
      "central('central1.zip', 1)\n"
      "central('central2.zip', 2)\n"
      "with zipfile.ZipFile('big.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.writestr('big.bin', bytes(65536))\n"
      "    z.writestr('small.txt', b'small')\n");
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
  Python(
      "import zipfile\n"
      "with zipfile.ZipFile('self.zip', 'w') as z:\n"
      "    z.writestr('self.zip', 'not an archive')\n"
      "    z.writestr('alias.zip', 'not an archive either')\n"
      "    z.writestr('after.txt', 'after')\n");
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
  Python(
      "import struct, zipfile\n"
      "with zipfile.ZipFile('one.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.writestr('a', bytes(1 << 20))\n"
      "    z.writestr('z', b'last')\n"
      "data = open('one.zip', 'rb').read()\n"
      "cd = data.index(b'PK\\x01\\x02')\n"
      "end = data.rindex(b'PK\\x05\\x06')\n"
      "first = data[cd:data.index(b'PK\\x01\\x02', cd + 1)]\n"
      "records = first + b''.join(first[:46] + n + first[47:] for n in (b'b', b'c', b'd'))\n"
      "records += data[cd + len(first):end]\n"
      "eocd = bytearray(data[end:])\n"
      "eocd[8:16] = struct.pack('<HHI', 5, 5, len(records))\n"
      "open('bomb.zip', 'wb').write(data[:cd] + records + eocd)\n"
      "with zipfile.ZipFile('into.zip', 'w') as z:\n"
      "    z.writestr('x', b'hello')\n"
      "    z.writestr('y', b'world')\n"
      "data = bytearray(open('into.zip', 'rb').read())\n"
      "with zipfile.ZipFile('into.zip') as z: i = z.getinfo('y')\n"
      "size = len(data) - (i.header_offset + 30 + 1) + 10\n"
      "data[i.header_offset + 18:i.header_offset + 22] = struct.pack('<I', size)\n"
      "cy = data.rindex(b'PK\\x01\\x02')\n"
      "data[cy + 20:cy + 24] = struct.pack('<I', size)\n"
      "open('into.zip', 'wb').write(data)\n"
      "open('stub.zip', 'wb').write(b'#!stub\\n' * 100 + open('one.zip', 'rb').read())\n");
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
  std::string script =
      "import zipfile\n"
      "with zipfile.ZipFile('evil.zip', 'w') as z:\n"
      "    z.writestr('before.txt', 'ok')\n";
  for (const auto& n : unsafe)
    script += "    z.writestr(zipfile.ZipInfo(" + PyQuote(n) + "), 'evil')\n";
  for (const auto& n : through_links)
    script += "    z.writestr(zipfile.ZipInfo(" + PyQuote(n) + "), 'evil')\n";
  script +=
      "    z.writestr('hard.txt', 'replaced')\n"
      "    z.writestr('fifo', 'evil')\n"
      "    z.writestr(zipfile.ZipInfo('up/newdir2/'), '')\n"
      "    z.writestr('nulXXescape9.txt', 'evil')\n"
      "    z.writestr('after.txt', 'ok')\n"
      "data = open('evil.zip', 'rb').read().replace(b'nulXX', b'nul\\0.')\n"
      "open('evil.zip', 'wb').write(data)\n";
  Python(script);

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
