// The no-echo prompt on a Windows console. The keys are written into the
// console's input as a user would type them; a process without a console
// (a test run without a terminal) has nothing to read from and skips.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/codepage.h"
#include "platform/terminal.h"

namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(input_, &mode_)) {
      GTEST_SKIP() << "no console to read from (under wine, run the test in a terminal)";
    }
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(DuplicateForCrt()), _O_RDONLY);
    ASSERT_GE(fd_, 0);
    prompt_fd_ = _open("NUL", _O_WRONLY);
    ASSERT_GE(prompt_fd_, 0);
    FlushConsoleInputBuffer(input_);
  }
  void TearDown() override {
    if (fd_ >= 0) _close(fd_);
    if (prompt_fd_ >= 0) _close(prompt_fd_);
  }

  HANDLE DuplicateForCrt() {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), input_, GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return copy;
  }

  // Types |text| as key presses; "\r" is the Enter key.
  void Type(const std::wstring& text) {
    for (const wchar_t c : text) {
      INPUT_RECORD keys[2] = {};
      for (int i = 0; i < 2; ++i) {
        keys[i].EventType = KEY_EVENT;
        keys[i].Event.KeyEvent.bKeyDown = i == 0;
        keys[i].Event.KeyEvent.wRepeatCount = 1;
        keys[i].Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
        keys[i].Event.KeyEvent.uChar.UnicodeChar = c;
      }
      DWORD written = 0;
      ASSERT_TRUE(WriteConsoleInputW(input_, keys, 2, &written));
    }
  }

  DWORD Mode() const {
    DWORD mode = 0;
    GetConsoleMode(input_, &mode);
    return mode;
  }

  HANDLE input_ = nullptr;
  DWORD mode_ = 0;
  int fd_ = -1;
  int prompt_fd_ = -1;
};

TEST_F(Console, ReadsALineInTheAnsiCodePageAndRestoresTheMode) {
  EXPECT_TRUE(platform::IsTerminal(fd_));
  Type(L"s\u00e9cret\r");
  std::string line;
  ASSERT_TRUE(platform::ReadSecretLine(fd_, prompt_fd_, "password: ", 64, &line));
  EXPECT_EQ(line, platform::Utf8ToNarrow("s\xc3\xa9"
                                         "cret"));
  EXPECT_EQ(Mode(), mode_);
}

// What is typed past the limit is dropped, so the next reader of the console
// gets only what is typed next.
TEST_F(Console, DropsTheRestOfALineTooLong) {
  Type(L"0123456789abcdef\r");
  std::string line = "old";
  errno = 0;
  EXPECT_FALSE(platform::ReadSecretLine(fd_, prompt_fd_, "password: ", 5, &line));
  EXPECT_EQ(errno, EMSGSIZE);
  EXPECT_EQ(line, "");
  EXPECT_EQ(Mode(), mode_);
  Type(L"next\r");
  ASSERT_TRUE(platform::ReadSecretLine(fd_, prompt_fd_, "password: ", 5, &line));
  EXPECT_EQ(line, "next");
}

// Ctrl-Z is the console's end of input.
TEST_F(Console, CtrlZEndsTheInput) {
  Type(L"ab\x1a\r");
  std::string line;
  errno = EINVAL;
  EXPECT_FALSE(platform::ReadSecretLine(fd_, prompt_fd_, "password: ", 64, &line));
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(line, "ab");
  EXPECT_EQ(Mode(), mode_);
}

TEST(Terminal, NulIsNoTerminal) {
  const int fd = _open("NUL", _O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(platform::IsTerminal(fd));
  _close(fd);
}

}  // namespace
