/*
 * Implements the POSIX side of the harness. Calls run in forked children whose standard output is
 * a pipe that the parent drains, and the fixture script and Info-ZIP run as separate programs.
 * Each child reports through its exit status: 0 when all went well, 3 when the call returned
 * non-zero, 4 when LeakSanitizer found a leak. Any other status, or a signal, becomes a test
 * failure in the parent.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "archive_harness.h"

// Passed to posix_spawn so that the script inherits the test's environment.
extern char** environ;

// Present only in sanitizer builds. The child ends with _exit, which skips
// LeakSanitizer's check at exit, so the child asks for one itself.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace archive_test {
namespace {

// What a child writes into the pipe |fd| until it closes its end.
std::string ReadToEndAndClose(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    // A read interrupted by a signal is retried. A result of 0 comes only once every write end is
    // closed.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

}  // namespace

std::string CaptureStdout(const std::function<int()>& call, ChildLimits limits) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  // Flushed before fork so that buffered test output is not copied into the child and written
  // twice.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[1]);
    if (limits.max_file_size) {
      // A write past the limit fails with EFBIG instead of killing us.
      signal(SIGXFSZ, SIG_IGN);
      // Soft and hard limits are both set, so the call cannot raise them.
      const rlimit lim{limits.max_file_size, limits.max_file_size};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    // SIGALRM's default action kills the child, which the parent's wait sees as a death.
    if (limits.max_seconds) alarm(limits.max_seconds);
    const int result = call();
    std::fflush(stdout);
    // The weak symbol is null without a sanitizer, so the check runs only in sanitizer builds. A
    // non-zero result means leaks were found.
    if (__lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check()) _exit(4);
    _exit(result == 0 ? 0 : 3);
  }
  // Without this close the parent holds a write end itself, and the read would never see end of
  // file.
  close(pipe_fds[1]);
  const std::string out = ReadToEndAndClose(pipe_fds[0]);
  int status = 0;
  // Waiting only after draining: a child that fills the pipe would otherwise block forever.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the call died, leaked (exit 4) or returned non-zero (exit 3); wait status " << status;
  return out;
}

bool WriteToStdoutDescriptor(const std::string& text) {
  return write(STDOUT_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ZipFixture(const std::vector<std::string>& args) {
  // posix_spawn does not search PATH, so the interpreter must be given as a path.
  std::vector<std::string> words = {SEALKIT_PYTHON, SEALKIT_ZIP_FIXTURES};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string shown;
  // Only the script's arguments are shown, each cut to 60 bytes, for the failure message.
  for (size_t i = 2; i < words.size(); ++i) shown += " " + words[i].substr(0, 60);

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  // Spawned rather than forked: the test process may run threads.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Closed whether or not the spawn worked, so that end of file can arrive.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    ADD_FAILURE() << "cannot run " << argv[0] << ": " << std::strerror(spawned);
    return {};
  }
  const std::string out = ReadToEndAndClose(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "zip_fixtures.py" << shown << " failed; wait status " << status;
  return out;
}

std::string EntriesView(const std::string& archive, const std::string& source) {
  if (source.empty()) return ZipFixture({"entries", archive});
  return ZipFixture({"entries", archive, source});
}

// -t tests every entry and -qq silences it, so only unzip's exit status counts.
int PeerCheck(const std::string& archive) { return Shell("unzip -tqq '" + archive + "'"); }

time_t Mtime(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mtime;
}

void SetMtime(const std::string& path, time_t t) {
  // Access and modification times are both set to |t| with zero nanoseconds. Flag 0 follows links.
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::vector<int> LocalDateTime(time_t t) {
  struct tm local {};
  // tm_year counts from 1900 and tm_mon from 0, hence the adjustments. A failed conversion gives
  // an empty vector.
  if (localtime_r(&t, &local) == nullptr) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace archive_test
