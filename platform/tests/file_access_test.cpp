/*
 * Exercises the file_access.h rules that hold on every system, inside the fixture's work folder.
 * OpenBelowCurrentDirectory opens a file, or creates it with its missing directories when asked,
 * and truncates what is there. MakeDirectoryBelowCurrentDirectory makes one level or a whole
 * chain. The reading opens refuse directories and missing files. IdOfOpenFile identifies a file by
 * device and inode. StagedFile writes under a temporary name that only Commit moves onto the
 * target. Several tests zero errno before a failing call so the check sees that call's own value.
 */
#include "platform/file_access.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "file_access_fixture.h"
#include "scratch_folder.h"

namespace {
namespace fs = std::filesystem;
using platform_test::FileAccess;
using platform_test::Get;
using platform_test::Put;

TEST_F(FileAccess, CreatesMissingDirectoriesOnlyWhenAsked) {
  errno = 0;
  // Without make, a missing directory fails with ENOENT and nothing is created.
  EXPECT_EQ(Open("a/b/c.txt", false), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(fs::exists("a"));

  const int fd = Open("a/b/c.txt", true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "xyz", 3), 3);
  close(fd);
  EXPECT_EQ(Get("a/b/c.txt"), "xyz");
}

TEST_F(FileAccess, TruncatesAnExistingFile) {
  Put("f.txt", "a longer old content");
  // The leading ./ is accepted. The 20-byte old content is cut down to the 3 new bytes, which
  // shows truncation rather than an overwrite in place.
  const int fd = Open("./f.txt", false);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(Get("f.txt"), "new");
}

// The chain walk passes over a level it cannot make or enter and names the
// next one, which has no parent; a failing last level is not named.
TEST_F(FileAccess, NamesTheFirstDirectoryWithoutAParent) {
  Put("file", "x");
  fs::create_directory("d");
  Put("d/file", "x");
  // file cannot be entered: file/x.txt fails at its last level and names nothing. file/a/x.txt and
  // file/a/b/x.txt both name file/a, the first level without a parent, not a deeper one. A ./ part
  // stays in the named path as given.
  ExpectFailedOpens({
      {"file/x.txt", ""},
      {"file/a/x.txt", "file/a"},
      {"file/a/b/x.txt", "file/a"},
      {"d/file/a/x.txt", "d/file/a"},
      {"d/./file/a/x.txt", "d/./file/a"},
  });
  EXPECT_EQ(Get("file"), "x");
  EXPECT_EQ(Get("d/file"), "x");
}

TEST_F(FileAccess, NeverWritesThroughAHardLink) {
  Put(outside_ / "shared.txt", "precious");
  fs::create_hard_link(outside_ / "shared.txt", "hard.txt");
  const int fd = Open("hard.txt", false);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(Get("hard.txt"), "new");
  EXPECT_EQ(Get(outside_ / "shared.txt"), "precious");
  // Link count 1 means hard.txt was moved to a new file rather than written through, so the file
  // outside keeps its content.
  EXPECT_EQ(fs::hard_link_count(outside_ / "shared.txt"), 1u);
}

TEST_F(FileAccess, RefusesParentParts) {
  // Parent parts are refused whether they would leave the folder or end back inside it, as a/..
  // does.
  for (const char* path : {"../x.txt", "a/../../x.txt", "a/..", ".."}) {
    EXPECT_EQ(Open(path, true), -1) << path;
    EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory(path), -1) << path;
  }
  EXPECT_FALSE(fs::exists(outside_ / "x.txt"));
}

TEST_F(FileAccess, MakesOneDirectoryLevel) {
  // A trailing slash is allowed. An existing directory gives EEXIST, and p/q/ without chain making
  // fails with ENOENT and does not make p.
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("d/"), 0);
  EXPECT_TRUE(fs::is_directory("d"));
  errno = 0;
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("d"), -1);
  EXPECT_EQ(errno, EEXIST);
  errno = 0;
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("p/q/"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(fs::exists("p"));
}

TEST_F(FileAccess, MakesADirectoryChainWhenAsked) {
  EXPECT_EQ(platform::MakeDirectoryBelowCurrentDirectory("p/q/r/", true), 0);
  EXPECT_TRUE(fs::is_directory("p/q/r"));
}

TEST_F(FileAccess, ReadingRefusesADirectory) {
  fs::create_directory("d");
  Put("f.txt", "x");
  errno = 0;
  EXPECT_EQ(platform::OpenFileForReading("d"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  errno = 0;
  // OpenRegularFileForReading returns a descriptor (-1 on failure) where OpenFileForReading
  // returns a FILE* (null on failure); both set EISDIR for a folder.
  EXPECT_EQ(platform::OpenRegularFileForReading("d"), -1);
  EXPECT_EQ(errno, EISDIR);
  FILE* f = platform::OpenFileForReading("f.txt");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  errno = 0;
  EXPECT_EQ(platform::OpenFileForReading("missing.txt"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

// Two names of one file have one identity; a copy has another.
TEST_F(FileAccess, IdentityFollowsTheFileNotTheName) {
  Put("a.txt", "same");
  Put("copy.txt", "same");
  fs::create_hard_link("a.txt", "b.txt");
  platform::FileId ids[3];
  const char* names[] = {"a.txt", "b.txt", "copy.txt"};
  for (int i = 0; i < 3; ++i) {
    const int fd = platform::OpenRegularFileForReading(names[i]);
    ASSERT_GE(fd, 0) << names[i];
    EXPECT_TRUE(platform::IdOfOpenFile(fd, &ids[i])) << names[i];
    close(fd);
  }
  // a.txt and b.txt are one file, so device and inode match. copy.txt, on the same device, has its
  // own inode despite equal content.
  EXPECT_EQ(ids[0].device, ids[1].device);
  EXPECT_EQ(ids[0].inode, ids[1].inode);
  EXPECT_EQ(ids[0].device, ids[2].device);
  EXPECT_NE(ids[0].inode, ids[2].inode);
}

// The target keeps its content until Commit, and for good without it; no
// temporary file stays behind either way.
TEST_F(FileAccess, StagedFileReplacesOnlyOnCommit) {
  Put("t.txt", "old");
  {
    platform::StagedFile staged;
    ASSERT_TRUE(staged.StageBelowCurrentDirectory("t.txt", false, nullptr, nullptr));
    EXPECT_EQ(write(staged.fd(), "new", 3), 3);
    EXPECT_EQ(Get("t.txt"), "old");
  }
  EXPECT_EQ(Get("t.txt"), "old");
  platform::StagedFile staged;
  // Staging a/b/t.txt with make true creates a and a/b, and committing without a write leaves an
  // empty file there. The same object is then staged again for t.txt, so one StagedFile serves
  // after a Commit.
  ASSERT_TRUE(staged.StageBelowCurrentDirectory("a/b/t.txt", true, nullptr, nullptr));
  ASSERT_TRUE(staged.Commit());
  ASSERT_TRUE(staged.StageBelowCurrentDirectory("t.txt", false, nullptr, nullptr));
  EXPECT_EQ(write(staged.fd(), "new", 3), 3);
  ASSERT_TRUE(staged.Commit());
  EXPECT_EQ(Get("t.txt"), "new");
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(".")) {
    names.insert(e.path().lexically_relative(".").generic_string());
  }
  // Only the four expected names exist, so no temporary from the dropped or committed stagings
  // remains.
  EXPECT_EQ(names, (std::set<std::string>{"a", "a/b", "a/b/t.txt", "t.txt"}));
}

TEST_F(FileAccess, StagedFileRefusesWhatItMayNotReplace) {
  Put("kept.txt", "kept");
  Put("readonly.txt", "ro");
  platform_test::MakeReadOnly("readonly.txt");
  fs::create_directory("dir");
  // The id of kept.txt is passed as the file that may not be replaced. alias.txt, a hard link to
  // it, has the same id, so both are refused with EBUSY.
  platform::FileId kept{};
  const int fd = platform::OpenRegularFileForReading("kept.txt");
  ASSERT_TRUE(platform::IdOfOpenFile(fd, &kept));
  close(fd);
  fs::create_hard_link("kept.txt", "alias.txt");
  const struct {
    const char* path;
    int error;
  } cases[] = {
      {"kept.txt", EBUSY}, {"alias.txt", EBUSY}, {"readonly.txt", EACCES}, {"dir", EISDIR}};
  // A read-only file is refused for root too, who could write it.
  for (const auto& c : cases) {
    platform::StagedFile staged;
    errno = 0;
    EXPECT_FALSE(staged.StageBelowCurrentDirectory(c.path, false, nullptr, &kept)) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
    errno = 0;
    // Stage, given the same target and id, must refuse each case with the same errno as
    // StageBelowCurrentDirectory.
    EXPECT_FALSE(staged.Stage(c.path, &kept)) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
  }
  EXPECT_EQ(Get("kept.txt"), "kept");
  EXPECT_EQ(Get("readonly.txt"), "ro");
}

}  // namespace
