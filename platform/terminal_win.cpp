#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/file_access.h"
#include "platform/secure_zero.h"
#include "platform/terminal.h"
#include "win_support.h"

namespace platform {
namespace {

// What the console control handler needs; a process reads one secret at a
// time.
volatile LONG g_active = 0;
HANDLE g_console = nullptr;
DWORD g_saved_mode = 0;

constexpr wchar_t kEndOfInput = 0x1A;  // Ctrl-Z, the console's end of file
constexpr DWORD kBufferChars = 64;

// Runs on a thread of its own when Ctrl-C, Ctrl-Break or the console's
// closing arrives; the echo comes back before the next handler (in the end
// the system's, which ends the process) runs.
BOOL WINAPI RestoreOnControl(DWORD) {
  if (InterlockedCompareExchange(&g_active, 0, 0)) SetConsoleMode(g_console, g_saved_mode);
  return FALSE;
}

bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return h && GetFileType(h) == FILE_TYPE_CHAR && GetConsoleMode(h, &mode);
}

// Reads what the console holds of the current line and drops it, so that
// none of it reaches the next program that reads the console.
void DropRestOfLine(HANDLE console, wchar_t* buffer, DWORD size) {
  for (;;) {
    DWORD got = 0;
    if (!ReadConsoleW(console, buffer, size, &got, nullptr) || got == 0) break;
    const bool ends = wmemchr(buffer, L'\n', got) != nullptr;
    SecureZero(buffer, got * sizeof(wchar_t));
    if (ends) break;
  }
}

// The line being read: characters in, ANSI bytes out, within the limit.
class LineReader {
 public:
  LineReader(std::string* line, size_t max_length)
      : line_(line), max_length_(max_length), code_page_(GetACP()) {}
  ~LineReader() { SecureZero(bytes_, sizeof bytes_); }

  enum class Step { kMore, kDone, kEnd, kTooLong };

  Step Put(wchar_t c) {
    if (c == L'\n') {
      if (!line_->empty() && line_->back() == '\r') line_->pop_back();
      return Step::kDone;
    }
    if (c == kEndOfInput) return Step::kEnd;
    wchar_t pair[2] = {c, 0};
    int units = 1;
    if (IS_HIGH_SURROGATE(c)) {
      high_ = c;
      return Step::kMore;
    }
    if (IS_LOW_SURROGATE(c) && high_) {
      pair[0] = high_;
      pair[1] = c;
      units = 2;
    }
    high_ = 0;
    const DWORD flags = code_page_ == CP_UTF8 || code_page_ == 54936 ? 0 : WC_NO_BEST_FIT_CHARS;
    int n = WideCharToMultiByte(code_page_, flags, pair, units, bytes_, sizeof bytes_, nullptr,
                                nullptr);
    SecureZero(pair, sizeof pair);
    if (n <= 0) {
      bytes_[0] = '?';
      n = 1;
    }
    const size_t count = static_cast<size_t>(n);
    // Room for a "\r" past the limit, which the line end takes away.
    const size_t room = c == L'\r' ? max_length_ + 1 : max_length_;
    if (line_->size() + count > room) {
      SecureZero(line_->data(), line_->size());
      line_->clear();
      return Step::kTooLong;
    }
    line_->append(bytes_, count);
    return Step::kMore;
  }

 private:
  std::string* line_;
  size_t max_length_;
  UINT code_page_;
  wchar_t high_ = 0;
  char bytes_[8] = {};
};

}  // namespace

bool IsTerminal(int fd) {
  const int saved = errno;
  const bool console = IsConsole(win::HandleOfFd(fd));
  errno = saved;
  return console;
}

bool ReadSecretLine(int fd, int prompt_fd, const std::string& prompt, size_t max_length,
                    std::string* line) {
  line->clear();
  line->reserve(max_length + 1);
  const HANDLE console = win::HandleOfFd(fd);
  DWORD saved_mode = 0;
  if (!console || GetFileType(console) != FILE_TYPE_CHAR || !GetConsoleMode(console, &saved_mode)) {
    errno = ENOTTY;
    return false;
  }
  // Line input is what the console echoes, and what lets it echo nothing.
  const DWORD quiet =
      (saved_mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~DWORD{ENABLE_ECHO_INPUT};
  g_console = console;
  g_saved_mode = saved_mode;
  InterlockedExchange(&g_active, 1);
  SetConsoleCtrlHandler(RestoreOnControl, TRUE);

  bool ok = false;
  int error = 0;
  if (SetConsoleMode(console, quiet)) {
    WriteAll(prompt_fd, prompt.data(), prompt.size());
    wchar_t buffer[kBufferChars];
    LineReader reader(line, max_length);
    bool reading = true;
    while (reading) {
      DWORD got = 0;
      if (!ReadConsoleW(console, buffer, kBufferChars, &got, nullptr)) {
        error = win::ErrnoOf(GetLastError());
        break;
      }
      if (got == 0) break;  // end of input
      for (DWORD i = 0; i < got && reading; ++i) {
        switch (reader.Put(buffer[i])) {
          case LineReader::Step::kMore:
            break;
          case LineReader::Step::kDone:
            ok = true;
            reading = false;
            break;
          case LineReader::Step::kEnd:
            reading = false;
            if (!wmemchr(buffer + i, L'\n', got - i)) DropRestOfLine(console, buffer, kBufferChars);
            break;
          case LineReader::Step::kTooLong:
            error = EMSGSIZE;
            reading = false;
            if (!wmemchr(buffer + i, L'\n', got - i)) DropRestOfLine(console, buffer, kBufferChars);
            break;
        }
      }
      SecureZero(buffer, sizeof buffer);
    }
    // What is typed but unread goes too, as on POSIX terminals.
    FlushConsoleInputBuffer(console);
    SetConsoleMode(console, saved_mode);
    WriteAll(prompt_fd, "\n", 1);
  } else {
    error = win::ErrnoOf(GetLastError());
  }
  InterlockedExchange(&g_active, 0);
  SetConsoleCtrlHandler(RestoreOnControl, FALSE);
  errno = error;
  return ok;
}

}  // namespace platform
