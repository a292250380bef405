// What the archive tests share: a scratch directory to work in, running a
// call with its standard output captured, the archives built at build time
// by Python's zipfile (archive_fixture_set.py), and the peers that judge our
// archives. Each system has its own file for what it does differently:
// archive_harness_posix.cpp runs each call in a child process and asks
// Python's zipfile (zip_fixtures.py) and Info-ZIP for their verdicts;
// archive_harness_win.cpp runs each call in the test's own process and
// judges archives with zip_reader.h, as a Windows test under wine cannot
// start the host's programs.
#ifndef SEALCORE_ARCHIVE_TESTS_ARCHIVE_HARNESS_H
#define SEALCORE_ARCHIVE_TESTS_ARCHIVE_HARNESS_H

#include <cstdint>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace archive_test {

// Every test runs in US Eastern time (test_support/eastern_time.h), where a
// DOS date read as UTC, or without the daylight-saving rule, is off by
// hours. A moment with an odd second in summer time there, and one in
// winter time.
constexpr time_t kSummer = 1623779159;  // 2021-06-15 13:45:59 EDT
constexpr time_t kWinter = 1610736358;  // 2021-01-15 13:45:58 EST

// Each test runs in US Eastern time and in a fresh directory: |root| holds
// the work directory (the current directory during the test) and nothing
// else but what a test puts there, so anything written outside the work
// directory can be seen.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string root_;  // absolute, "/" between its parts, no trailing "/"
  std::string work_;  // root_ + "/work"

 private:
  std::string saved_cwd_;
};

// Limits of a call that runs in a child process (POSIX systems only).
struct ChildLimits {
  uint64_t max_file_size = 0;  // RLIMIT_FSIZE in bytes; 0 leaves it alone
  // A call that could hang when it regresses (a FIFO) is ended by SIGALRM
  // after this many seconds, which fails the test; 0: no limit.
  unsigned max_seconds = 0;
};

// Runs |call| with its standard output going elsewhere, and returns what it
// printed. Fails the test if |call| returns anything but 0 (the archive
// functions' only result). On POSIX systems the call runs in a child
// process whose standard output is a pipe; the child flushes stdout and ends
// with _exit, so nothing of the test process is run twice, and a child that
// dies fails the test. On Windows it runs in the test's process with
// descriptor 1 on a temporary file in binary mode, so the bytes are those
// the call wrote, and |limits| must be left empty.
std::string CaptureStdout(const std::function<int()>& call, ChildLimits limits = {});

// What a host writes to descriptor 1 past stdio's buffer (write, _write);
// true when all of |text| went out.
bool WriteToStdoutDescriptor(const std::string& text);

// POSIX systems only. Runs a shell command; returns its exit status (-1 if
// it did not exit).
int Shell(const std::string& command);

// POSIX systems only. Runs zip_fixtures.py with |args| (a builder or a view
// and its arguments, as the script lists them) in the current directory,
// and returns its standard output; fails the test when the script exits
// with an error.
std::string ZipFixture(const std::vector<std::string>& args);

// The judges of an archive our code wrote. EntriesView prints, one line per
// entry, its name, method, version needed, flags, extra length and, given a
// |source| file, whether its date is the local time of |source|'s mtime at
// DOS precision and whether its data equal |source|'s bytes ("data.bin 8 20
// 0 0 date ok data ok"): zip_fixtures.py's "entries" view on POSIX systems,
// zip_reader.h's on Windows. PeerCheck returns 0 when a second reader
// inflates every entry and finds its size and CRC right: Info-ZIP's unzip
// -t on POSIX systems, zip_reader.h on Windows.
std::string EntriesView(const std::string& archive, const std::string& source = "");
int PeerCheck(const std::string& archive);

// The archives of archive_fixture_set.py: the path of |name| (an archive, or
// one of the files beside them), and a copy of it put at |to| (by default
// under its own name in the current directory).
std::string FixturePath(const std::string& name);
void CopyFixture(const std::string& name, const std::string& to = "");
// A fixture's text file (ARCHIVE.out, ARCHIVE.lines).
std::string FixtureText(const std::string& name);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);  // a dangling link exists too
time_t Mtime(const std::string& path);
void SetMtime(const std::string& path, time_t t);

// The local time of |t| as the system sees it: year, month (1-12), day,
// hour, minute, second; for the judges, which must not share the platform
// layer's conversion.
std::vector<int> LocalDateTime(time_t t);

// Every path below |dir|, relative to it, "/" between parts, directories
// with a trailing "/".
std::set<std::string> Tree(const std::string& dir);

// Deterministic test data: |size| bytes mixing text, runs and noise, so
// that deflate has work of every kind.
std::string MixedBytes(size_t size, unsigned seed);

}  // namespace archive_test

#endif
