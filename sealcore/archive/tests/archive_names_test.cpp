/*
 * Table-driven checks of the name helpers. ArchiveFileName runs over the shared tables. StoredName
 * must keep only the last path component for either separator. EntryPathBelowCurrentDirectory must
 * accept relative paths, writing them with "/", and refuse any "..", root, drive or NUL without
 * touching its output. PrintableName must show control bytes in caret form and end at a NUL.
 */
#include "archive/archive_names.h"

#include <gtest/gtest.h>

#include <string>

#include "archive_name_cases.h"

namespace {

using archive_test::CutCases;
using archive_test::ExtensionCases;
using sealcore::ArchiveFileName;
using sealcore::EntryPathBelowCurrentDirectory;
using sealcore::kArchiveNameMax;
using sealcore::PrintableName;
using sealcore::StoredName;

// The table of names is shared with zip_test, which writes a few of them.
TEST(ArchiveFileName, ReplacesTheLastExtensionOrAppendsOne) {
  for (const auto& c : ExtensionCases()) {
    EXPECT_EQ(ArchiveFileName(c.requested), c.adjusted) << c.requested;
    // Recomputes fits from the size, so the table's flag, which zip_test also trusts, cannot drift
    // from kArchiveNameMax.
    EXPECT_EQ(c.adjusted.size() <= kArchiveNameMax, c.fits) << c.requested;
  }
}

TEST(ArchiveFileName, CutsTheNameBeforeTheRule) {
  for (const auto& c : CutCases()) {
    // Reports the request's size instead of a name hundreds of bytes long.
    EXPECT_EQ(ArchiveFileName(c.requested), c.adjusted) << c.requested.size();
    EXPECT_EQ(c.adjusted.size() <= kArchiveNameMax, c.fits) << c.requested.size();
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
  // Names with a NUL are built with an explicit length so the byte after it survives.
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
    // The sentinel shows whether a refused path wrote to the output anyway.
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
  // A NUL ends the shown name, so "nul\0.txt" prints as "nul".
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
  // The expected text is streamed, since the raw name could carry control bytes into the log.
  for (const auto& c : cases) EXPECT_EQ(PrintableName(c.name), c.shown) << c.shown;
}

}  // namespace
