/*
 * Checks that CaretNotation shows control bytes the way a terminal echoes them, and that
 * ReadSecretLine reads only from a terminal. A regular file is refused with ENOTTY and an emptied
 * output string.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "scratch_folder.h"

namespace {
namespace fs = std::filesystem;

TEST(CaretNotation, ShowsControlBytesAsTerminalsEchoThem) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "plain"},
      {std::string("a\0b", 3), "a^@b"},
      {"line\nforged", "line^Jforged"},
      {"\x1b[2J", "^[[2J"},
      {"del\x7f", "del^?"},
      {"\x1f", "^_"},
      {"\xe5\xbc\xa0\xff", "\xe5\xbc\xa0\xff"},  // bytes above 0x7F pass
  };
  // Each byte below 0x20 becomes '^' plus the byte plus 0x40: newline 0x0A becomes ^J and escape
  // 0x1B becomes ^[. DEL 0x7F is shown as ^?.
  for (const auto& c : cases) EXPECT_EQ(platform::CaretNotation(c.text), c.shown) << c.shown;
}

// A file is no terminal: nothing is read from it as a secret.
TEST(Terminal, ReadsSecretsFromTerminalsOnly) {
  const fs::path folder = test_support::MakeTempFolder("sealkit-terminal-");
  platform_test::Put(folder / "typed.txt", "secret\n");
  const int fd = open((folder / "typed.txt").string().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(platform::IsTerminal(fd));
  std::string line = "old";
  // errno is cleared first so that ENOTTY can only have come from the call under test.
  errno = 0;
  EXPECT_FALSE(platform::ReadSecretLine(fd, fd, "prompt: ", 64, &line));
  EXPECT_EQ(errno, ENOTTY);
  // The output is emptied even on refusal, so the caller's earlier "old" contents are gone.
  EXPECT_EQ(line, "");
  close(fd);
  fs::remove_all(folder);
}

}  // namespace
