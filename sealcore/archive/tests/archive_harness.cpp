#include "archive_harness.h"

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
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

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
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

}  // namespace

namespace fs = std::filesystem;

void ScratchTest::SetUp() {
  setenv("TZ", kTimeZone, 1);
  tzset();
  saved_cwd_ = fs::current_path().string();
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sealkit-archive-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
  root_ = fs::canonical(pattern).string();
  work_ = root_ + "/work";
  ASSERT_EQ(mkdir(work_.c_str(), 0777), 0);
  ASSERT_EQ(chdir(work_.c_str()), 0);
}

void ScratchTest::TearDown() {
  ASSERT_EQ(chdir(saved_cwd_.c_str()), 0);
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

std::string CaptureStdout(const std::function<int()>& call, ChildLimits limits) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[1]);
    if (limits.max_file_size) {
      // A write past the limit fails with EFBIG instead of killing us.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit lim{limits.max_file_size, limits.max_file_size};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    if (limits.max_seconds) alarm(limits.max_seconds);
    const int result = call();
    std::fflush(stdout);
    if (__lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check()) _exit(4);
    _exit(result == 0 ? 0 : 3);
  }
  close(pipe_fds[1]);
  const std::string out = ReadToEndAndClose(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the call died, leaked (exit 4) or returned non-zero (exit 3); wait status " << status;
  return out;
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ZipFixture(const std::vector<std::string>& args) {
  std::vector<std::string> words = {SEALKIT_PYTHON, SEALKIT_ZIP_FIXTURES};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string shown;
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

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

time_t Mtime(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mtime;
}

void SetMtime(const std::string& path, time_t t) {
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::set<std::string> Tree(const std::string& dir) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    std::string rel = it->path().lexically_relative(dir).string();
    if (it->is_directory() && !it->is_symlink()) rel += "/";
    out.insert(rel);
  }
  return out;
}

std::string MixedBytes(size_t size, unsigned seed) {
  static const char* const kWords[] = {"seal ",  "sample ",    "signer ",       "certificate ",
                                       "image ", "<SignInfo>", "</SignInfo>\n", "0123456789 "};
  std::mt19937 rng(seed);
  std::string out;
  out.reserve(size);
  while (out.size() < size) {
    switch (rng() % 4) {
      case 0:  // text
        for (int i = 0; i < 64; ++i) out += kWords[rng() % 8];
        break;
      case 1:  // a run
        out.append(512 + rng() % 2048, static_cast<char>(rng()));
        break;
      default:  // noise
        for (int i = 0; i < 1024; ++i) out += static_cast<char>(rng());
        break;
    }
  }
  out.resize(size);
  return out;
}

}  // namespace archive_test
