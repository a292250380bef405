// QENZip and QENUnzip when an allocation throws part way: whatever the call
// had acquired (archive handle, read buffer, output descriptor) must be
// released on the way out. Every allocation of the call is made to fail in
// turn, each time in a child process of its own.
#include <dirent.h>
#include <malloc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "archive_harness.h"
#include "archive/unzip_archive.h"
#include "archive/zip_file.h"

namespace {

// 0: allocations succeed; n > 0: the n-th allocation from now throws.
std::atomic<long> g_fail_countdown{0};

}  // namespace

void* operator new(std::size_t size) {
  if (g_fail_countdown.load() > 0 && g_fail_countdown.fetch_sub(1) == 1) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The replacement new above allocates with malloc, which gcc cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {
namespace fs = std::filesystem;
using namespace archive_test;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCountHeap = false;  // LeakSanitizer checks the child instead
#else
constexpr bool kCountHeap = true;
#endif

int OpenDescriptors() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  int n = 0;
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

// Runs |call| in a child with its |nth| allocation failing. The child ends
// its output with "threw" or "done", then "descriptors leaked" or "heap
// leaked" when the call left any behind.
std::string RunFailingAt(long nth, const std::function<void()>& call) {
  return CaptureStdout([&] {
    // First, unarmed, so that one-time allocations (stdio, the time zone,
    // the unwinder's first throw) are made before the heap is counted.
    call();
    try {
      throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
    }
    std::printf("---\n");
    std::fflush(stdout);
    const int fds = OpenDescriptors();
    const size_t heap = mallinfo2().uordblks;
    g_fail_countdown = nth;
    bool threw = false;
    try {
      call();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    g_fail_countdown = 0;
    std::printf("%s\n", threw ? "threw" : "done");
    if (OpenDescriptors() != fds) std::printf("descriptors leaked\n");
    if (kCountHeap && mallinfo2().uordblks != heap) std::printf("heap leaked\n");
    return 0;
  });
}

// Fails every allocation of |call| in turn until one run completes; returns
// how many runs threw after printing |acquired|, i.e. while they held what
// must be released.
int FailEachAllocation(const std::function<void()>& call, const std::string& acquired) {
  int threw_holding = 0;
  for (long nth = 1; nth < 500; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    const std::string out = RunFailingAt(nth, call);
    const std::string tail = out.substr(out.find("---\n") + 4);
    const size_t last = tail.rfind('\n', tail.size() - 2);
    const std::string result = last == std::string::npos ? tail : tail.substr(last + 1);
    EXPECT_TRUE(result == "threw\n" || result == "done\n") << tail;
    if (result != "threw\n") return threw_holding;
    if (tail.find(acquired) != std::string::npos) ++threw_holding;
  }
  ADD_FAILURE() << "the call never completed";
  return 0;
}

class AllocationFailureTest : public ScratchTest {};

TEST_F(AllocationFailureTest, ZipReleasesEverything) {
  // A name past the short-string buffer, so storing it allocates after the
  // archive is open.
  const std::string file = "a-file-with-a-rather-long-name.txt";
  WriteFile(file, MixedBytes(40000, 9));
  const int threw = FailEachAllocation([&] { sealcore::ZipFile(file.c_str(), "alloc-archive"); },
                                       "creating alloc-archive.zip\n");
  EXPECT_GE(threw, 1);
  std::printf("QENZip: %d allocations failed with the archive open\n", threw);
  EXPECT_EQ(PeerCheck("alloc-archive.zip"), 0);
}

TEST_F(AllocationFailureTest, UnzipReleasesEverything) {
  ZipFixture({"make-long-names", "alloc.zip"});
  const int threw = FailEachAllocation([] { sealcore::UnzipArchive("alloc.zip"); },
                                       " extracting: first-entry-with-a-long-name.txt\n");
  EXPECT_GE(threw, 3);
  std::printf("QENUnzip: %d allocations failed after an entry was written\n", threw);
  std::string two;
  for (int i = 0; i < 5000; ++i) two += "two";
  EXPECT_EQ(ReadFile("some-directory/with/a-long-nested-name.txt"), two);
}

}  // namespace
