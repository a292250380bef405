#include "sealcore/archive/archive_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sealcore::ArchiveFileName;
using sealcore::EntryPathBelowCurrentDirectory;
using sealcore::PrintableName;
using sealcore::StoredName;

TEST(ArchiveFileName, ReplacesTheLastExtensionOrAppendsOne) {
  const struct {
    const char* requested;
    const char* written;
  } cases[] = {
      {"backup", "backup.zip"},
      {"backup.dat", "backup.zip"},
      {"backup.tar.gz", "backup.tar.zip"},
      {"backup.jpeg", "backup.zip"},
      {"out.c", "out.zip"},
      {"backup.zip", "backup.zip"},
      {"backup.", "backup.zip"},
      {"dir/backup", "dir/backup.zip"},
      // The last "." may sit in a directory part; the rule still applies.
      {"v1.2/out", "v1.zip"},
      {"./backup", ".zip"},
      {"", ".zip"},
  };
  for (const auto& c : cases) EXPECT_EQ(ArchiveFileName(c.requested), c.written) << c.requested;
}

// Only the first 255 bytes count; a "." beyond them is never seen.
TEST(ArchiveFileName, CutsTheNameBeforeTheRule) {
  const std::string f240(240, 'f');
  const std::string a251(251, 'a');
  const struct {
    std::string requested;
    std::string written;
  } cases[] = {
      {f240 + ".x" + std::string(100, 'g') + ".dat", f240 + ".zip"},
      {a251, a251 + ".zip"},
      {std::string(300, 'c') + ".dat", std::string(255, 'c') + ".zip"},
      {a251 + "b.ab" + std::string(50, 'i'), a251 + "b.zip"},  // "." at byte 253
      {std::string(254, 'd') + ".", std::string(254, 'd') + ".zip"},
      {std::string(255, 'e') + ".dat", std::string(255, 'e') + ".zip"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArchiveFileName(c.requested), c.written) << c.requested.size();
  }
}

TEST(StoredName, KeepsOnlyTheBareName) {
  const struct {
    const char* path;
    const char* stored;
  } cases[] = {
      {"a.txt", "a.txt"},
      {"C:\\data\\a.txt", "a.txt"},
      {"/home/user/a.txt", "a.txt"},
      {"dir/sub\\a.txt", "a.txt"},
      {"\\\\server\\share\\a.txt", "a.txt"},
      {"///a.txt", "a.txt"},
      {"dir/", ""},
      {"C:a.txt", "C:a.txt"},  // a drive without separator is part of the name
  };
  for (const auto& c : cases) EXPECT_EQ(StoredName(c.path), c.stored) << c.path;
}

TEST(EntryPath, ConfinesNamesToTheCurrentDirectory) {
  const struct {
    std::string stored;
    const char* path;  // nullptr: refused
  } cases[] = {
      {"a.txt", "a.txt"},
      {"dir/sub/a.txt", "dir/sub/a.txt"},
      {"dir\\sub\\a.txt", "dir/sub/a.txt"},
      {"dir/", "dir/"},
      {"./a.txt", "./a.txt"},
      {"a..b/..c/d..", "a..b/..c/d.."},  // dots inside a name are harmless
      {"...", "..."},
      {"", ""},
      {"../a.txt", nullptr},
      {"..", nullptr},
      {"../", nullptr},
      {"dir/../../a.txt", nullptr},
      {"dir/../a.txt", nullptr},  // stays inside, but refused all the same
      {"dir/..", nullptr},
      {"..\\a.txt", nullptr},
      {"dir\\..\\..\\a.txt", nullptr},
      {"/etc/passwd", nullptr},
      {"\\etc\\passwd", nullptr},
      {"C:\\Windows\\a.txt", nullptr},
      {"c:a.txt", nullptr},
      {"Z:/a.txt", nullptr},
      {std::string("a.txt\0/../../x", 14), nullptr},
      {std::string("\0", 1), nullptr},
  };
  for (const auto& c : cases) {
    std::string path = "untouched";
    const bool ok = EntryPathBelowCurrentDirectory(c.stored, &path);
    if (c.path) {
      EXPECT_TRUE(ok) << c.stored;
      EXPECT_EQ(path, c.path) << c.stored;
    } else {
      EXPECT_FALSE(ok) << c.stored;
      EXPECT_EQ(path, "untouched") << c.stored;
    }
  }
}

TEST(PrintableName, ShowsControlBytesInCaretForm) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"a\nb", "a^Jb"},
      {"\r\t\x1b\x7f", "^M^I^[^?"},
      {"\x01\x1f", "^A^_"},
      {std::string("nul\0.txt", 8), "nul"},
      {"\xe7\xad\xbe\x80\x9f\xff", "\xe7\xad\xbe\x80\x9f\xff"},  // code-set bytes
      {"^J", "^J"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableName(c.name), c.shown) << c.shown;
}

}  // namespace
