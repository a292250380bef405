// What the archive tests share: a scratch directory to work in, running a
// call in a child process with its standard output captured, and the peers
// that judge our archives (Python's zipfile through zip_fixtures.py,
// Info-ZIP's zip and unzip).
#ifndef SEALCORE_ARCHIVE_TESTS_ARCHIVE_HARNESS_H
#define SEALCORE_ARCHIVE_TESTS_ARCHIVE_HARNESS_H

#include <sys/resource.h>
#include <sys/types.h>

#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace archive_test {

// A time zone with daylight saving, spelled as a POSIX rule so that it needs
// no zone database: a DOS date read as UTC, or without the DST rule, is off
// by hours and shows.
constexpr char kTimeZone[] = "EST5EDT,M3.2.0,M11.1.0";

// A moment with an odd second, in summer time in kTimeZone, and one in
// winter time.
constexpr time_t kSummer = 1623779159;  // 2021-06-15 13:45:59 EDT
constexpr time_t kWinter = 1610736358;  // 2021-01-15 13:45:58 EST

// Each test runs in a fresh directory: |root| holds the work directory
// (the current directory during the test) and nothing else but what a test
// puts there, so anything written outside the work directory can be seen.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string root_;  // absolute, no trailing "/"
  std::string work_;  // root_ + "/work"

 private:
  std::string saved_cwd_;
};

struct ChildLimits {
  rlim_t max_file_size = 0;  // RLIMIT_FSIZE in bytes; 0 leaves it alone
  // A call that could hang when it regresses (a FIFO) is ended by SIGALRM
  // after this many seconds, which fails the test; 0: no limit.
  unsigned max_seconds = 0;
};

// Runs |call| in a child process whose standard output goes to a pipe, and
// returns what it printed. The child flushes stdout and ends with _exit, so
// nothing of the test process is run twice. Fails the test if the child
// dies, or if |call| returns anything but 0 (the archive functions' only
// result).
std::string CaptureStdout(const std::function<int()>& call, ChildLimits limits = {});

// Runs a shell command; returns its exit status (-1 if it did not exit).
int Shell(const std::string& command);

// Runs zip_fixtures.py with |args| (a builder or a view and its arguments,
// as the script lists them) in the current directory, and returns its
// standard output; fails the test when the script exits with an error.
std::string ZipFixture(const std::vector<std::string>& args);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);  // lstat: a dangling link exists
time_t Mtime(const std::string& path);
void SetMtime(const std::string& path, time_t t);

// Every path below |dir|, relative to it, directories with a trailing "/".
std::set<std::string> Tree(const std::string& dir);

// Deterministic test data: |size| bytes mixing text, runs and noise, so
// that deflate has work of every kind.
std::string MixedBytes(size_t size, unsigned seed);

}  // namespace archive_test

#endif
