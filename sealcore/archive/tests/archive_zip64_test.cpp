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
std::string Headers(const std::string& archive) {
  return Python(
      "import struct, zipfile\n"
      "def has_zip64(extra):\n"
      "    while len(extra) >= 4:\n"
      "        tag, size = struct.unpack('<HH', extra[:4])\n"
      "        if tag == 1: return 'zip64'\n"
      "        extra = extra[4 + size:]\n"
      "    return 'plain'\n"
      "with zipfile.ZipFile(" +
      PyQuote(archive) +
      ") as z:\n"
      "    (i,) = z.infolist()\n"
      "    f = z.fp\n"
      "    f.seek(i.header_offset)\n"
      "    h = struct.unpack('<4sHHHHHLLLHH', f.read(30))\n"
      "    f.read(h[9])\n"
      "    local = f.read(h[10])\n"
      "    print('local', h[1], has_zip64(local), 'central', i.extract_version,"
      " has_zip64(i.extra), i.file_size)\n");
}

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
      EXPECT_EQ(Shell("unzip -tqq big.zip"), 0);
    }
    fs::remove("big.zip");
  }
}

}  // namespace
