// The zip64 threshold, on sparse files of 4 GiB: slow (each entry deflates
// 4 GiB of zeros), so labelled "slow", but run by scripts/test all the same.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive_harness.h"
#include "sealcore.h"

namespace {
namespace fs = std::filesystem;
using namespace archive_test;

class Zip64 : public ScratchTest {};

// Python reads both headers of the only entry: the version needed, whether a
// zip64 extra field (tag 0x0001) is there, and the sizes it finally decodes.
std::string Headers(const std::string& archive) { return ZipFixture({"headers", archive}); }

TEST_F(Zip64, FromFourGibibytesOn) {
  const struct {
    long long size;
    std::string headers;
  } cases[] = {
      {4294967294LL, "local 20 plain central 20 plain 4294967294\n"},
      {4294967295LL, "local 45 zip64 central 45 zip64 4294967295\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const int fd = open("sparse.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, c.size), 0);
    ASSERT_EQ(pwrite(fd, "end", 3, c.size - 3), 3);  // something to lose if cut short
    close(fd);
    EXPECT_EQ(CaptureStdout([] { return QENZip("sparse.bin", "big"); }),
              "creating big.zip\nFile : sparse.bin is " + std::to_string(c.size) + " bytes\n");
    fs::remove("sparse.bin");
    EXPECT_EQ(Headers("big.zip"), c.headers);
    // Info-ZIP inflates the whole entry and checks its CRC and size.
    if (c.headers.find("zip64") != std::string::npos) {
      EXPECT_EQ(PeerCheck("big.zip"), 0);
    }
    fs::remove("big.zip");
  }
}

}  // namespace
