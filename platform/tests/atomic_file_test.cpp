/*
 * Tests the create, replace and create-or-replace writers of platform/atomic_file.h. Each test
 * writes through one of them into the fixture's folder, then checks three things: the content read
 * back, the errno a refused call sets, and the folder's listing, so that no temporary name
 * survives a call. CreateFileAtomically must refuse any taken name with EEXIST.
 * ReplaceFileAtomically needs an existing, writable regular file. CreateOrReplaceFileAtomically
 * accepts both cases.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "atomic_file_fixture.h"
#include "scratch_folder.h"

namespace {
namespace fs = std::filesystem;
using platform_test::AtomicFile;
using platform_test::Get;
using platform_test::Put;

TEST_F(AtomicFile, CreatesNewFilesOnlyAndLeavesNoTemporary) {
  const std::string content = "sample bytes";
  ASSERT_TRUE(
      platform::CreateFileAtomically(Path("new.sign"), content.data(), content.size(), 0600));
  // A size of zero writes an empty file even though the data pointer points at real bytes.
  ASSERT_TRUE(platform::CreateFileAtomically(Path("open.txt"), content.data(), 0, 0666));
  EXPECT_EQ(Get(dir_ / "new.sign"), content);
  EXPECT_EQ(Get(dir_ / "open.txt"), "");

  // Every kind of taken name is refused and left as it was.
  Put(dir_ / "old.sign", "old");
  fs::create_directory(dir_ / "folder");
  // new.sign was made by this same test just above, so a file the writer itself created is refused
  // like any other taken name.
  for (const char* name : {"old.sign", "folder", "new.sign"}) {
    SCOPED_TRACE(name);
    // Zeroing errno first means the EEXIST check cannot pass on a value left over from an earlier
    // call.
    errno = 0;
    EXPECT_FALSE(platform::CreateFileAtomically(Path(name), "x", 1, 0600));
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_EQ(Get(dir_ / "old.sign"), "old");
  // Exactly these four names remain, so none of the three refused calls left a temporary file
  // behind.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "new.sign", "old.sign", "open.txt"}));
  errno = 0;
  // A missing parent folder is not made: the call fails with ENOENT rather than creating
  // dir_/missing.
  EXPECT_FALSE(platform::CreateFileAtomically((dir_ / "missing" / "a").string(), "x", 1, 0600));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(AtomicFile, ReplacesContentAndLeavesNoTemporary) {
  // A 5000-byte old file replaced by 11 bytes shows that the result is the new content alone, with
  // no tail of the old bytes.
  Put(dir_ / "a.sign", std::string(5000, 'o'));
  const std::string fresh = "new content";
  ASSERT_TRUE(platform::ReplaceFileAtomically(Path("a.sign"), fresh.data(), fresh.size()));
  EXPECT_EQ(Get(dir_ / "a.sign"), fresh);
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.sign"});
}

// A replacement never makes a file that is not there (a sample that went
// away must not come back with default permissions); creating or replacing
// does, and writes empty content too.
TEST_F(AtomicFile, ReplaceNeedsTheFileCreateOrReplaceMakesIt) {
  const std::string file = Path("new.sign");
  errno = 0;
  EXPECT_FALSE(platform::ReplaceFileAtomically(file, "xy", 2));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(Entries().empty());
  ASSERT_TRUE(platform::CreateOrReplaceFileAtomically(file, "xy", 2, 0600));
  EXPECT_EQ(Get(file), "xy");
  // Null data with size zero is accepted and truncates the file to zero bytes; in
  // RefusedArguments, null data with size 1 gives EINVAL instead.
  ASSERT_TRUE(platform::CreateOrReplaceFileAtomically(file, nullptr, 0, 0600));
  EXPECT_EQ(fs::file_size(file), 0u);
  ASSERT_TRUE(platform::ReplaceFileAtomically(file, "z", 1));
  EXPECT_EQ(Get(file), "z");
  EXPECT_EQ(Entries(), std::vector<std::string>{"new.sign"});
}

// Only regular files are replaced, and a read-only one not even by root;
// what stands there is left exactly as it was.
TEST_F(AtomicFile, ReplacesRegularWritableFilesOnly) {
  Put(dir_ / "readonly.sign", "ro");
  platform_test::MakeReadOnly(dir_ / "readonly.sign");
  fs::create_directory(dir_ / "folder");
  // Each name is paired with the errno its refusal must set: EACCES for the read-only file, EISDIR
  // for the folder.
  const std::pair<const char*, int> cases[] = {{"readonly.sign", EACCES}, {"folder", EISDIR}};
  for (const auto& [name, error] : cases) ExpectReplacementRefused(name, error);
  EXPECT_EQ(Get(dir_ / "readonly.sign"), "ro");
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "readonly.sign"}));
}

TEST_F(AtomicFile, RefusedArguments) {
  struct Case {
    const char* name;
    std::string path;
    const void* data;
    size_t size;
    int error;
  } cases[] = {
      {"missing folder", (dir_ / "none" / "a.sign").string(), "x", 1, ENOENT},
      {"empty path", "", "x", 1, EINVAL},
      {"null data with a size", Path("a.sign"), nullptr, 1, EINVAL},
  };
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_FALSE(platform::ReplaceFileAtomically(c.path, c.data, c.size)) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
  }
  // No case may leave a file or temporary behind, not even the null-data case, whose target path
  // is itself valid.
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
