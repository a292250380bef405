#include "platform/terminal.h"

#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/file_access.h"
#include "platform/secure_zero.h"

namespace platform {

namespace {

// The signals on which the terminal must get its echo back first.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What a signal handler needs; a process reads one secret at a time.
volatile sig_atomic_t g_active = 0;
int g_fd = -1;
struct termios g_saved;
struct termios g_quiet;
struct sigaction g_previous[kSignalCount];

void RestoreOnSignal(int signo) {
  const int saved_errno = errno;
  if (g_active) tcsetattr(g_fd, TCSAFLUSH, &g_saved);
  int index = 0;
  while (index < kSignalCount && kSignals[index] != signo) ++index;
  // Let the signal do what it would have done without us: the previous
  // handler, or the default action (termination, or a stop).
  struct sigaction ours;
  sigaction(signo, &g_previous[index], &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signo);
  raise(signo);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  // Still here: the signal was handled or the process continued after a stop.
  sigaction(signo, &ours, nullptr);
  if (g_active) tcsetattr(g_fd, TCSAFLUSH, &g_quiet);
  errno = saved_errno;
}

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool ReadSecretLine(int fd, int prompt_fd, const std::string& prompt, size_t max_length,
                    std::string* line) {
  line->clear();
  // Room for a "\r" before the line end too; no reallocation leaves copies
  // of a typed secret behind.
  line->reserve(max_length + 1);
  if (!IsTerminal(fd)) {
    errno = ENOTTY;
    return false;
  }
  if (tcgetattr(fd, &g_saved) != 0) return false;
  g_quiet = g_saved;
  g_quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  g_quiet.c_lflag |= ICANON;
  g_fd = fd;

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = RestoreOnSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  g_active = 1;

  bool ok = false;
  // What the caller learns through errno, kept apart from the calls that
  // restore the terminal.
  int error = 0;
  if (tcsetattr(fd, TCSAFLUSH, &g_quiet) == 0) {
    platform::WriteAll(prompt_fd, prompt.data(), prompt.size());
    char c = 0;
    for (;;) {
      ssize_t n = read(fd, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        break;
      }
      if (n == 0) break;
      if (c == '\n') {
        if (!line->empty() && line->back() == '\r') line->pop_back();
        ok = true;
        break;
      }
      if (line->size() > max_length || (line->size() == max_length && c != '\r')) {
        SecureZero(line->data(), line->size());
        line->clear();
        error = EMSGSIZE;
        break;
      }
      line->push_back(c);
    }
    c = 0;
    // TCSAFLUSH also drops what is typed but unread, the rest of a line
    // too long to keep among it.
    tcsetattr(fd, TCSAFLUSH, &g_saved);
    platform::WriteAll(prompt_fd, "\n", 1);
  } else {
    error = errno;
  }
  g_active = 0;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  SecureZero(&g_quiet, sizeof g_quiet);
  errno = error;
  return ok;
}

}  // namespace platform
