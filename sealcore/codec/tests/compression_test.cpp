// QENCompress and QENUncompress against zlib itself.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "sample_oracle.h"
#include "sealcore.h"
#include "test_support/hex.h"

namespace {

using oracle::Bytes;

// Copies a string's characters into a byte vector, with no terminator.
Bytes TextOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Compression, EqualsCompress2AtLevel9) {
  std::string mixed;
  // Highly repetitive text, along with empty, one-byte and random inputs, covers the compressor's
  // main cases.
  for (int i = 0; i < 2000; ++i) mixed += "<Image width=\"" + std::to_string(i) + "\"/>\n";
  for (const Bytes& input :
       {TextOf(""), TextOf("a"), TextOf(mixed), test_support::RandomBytes(5000, 2)}) {
    // compressBound is zlib's worst case, so the reference compress2 call cannot run out of room.
    uLongf refSize = compressBound(input.size());
    Bytes ref(refSize);
    ASSERT_EQ(compress2(ref.data(), &refSize, input.data(), input.size(), 9), Z_OK);
    ref.resize(refSize);

    // The buffer has extra room beyond the reference size, so the export must still report the
    // exact stream length.
    Bytes out(refSize + 64);
    uint32_t outSize = static_cast<uint32_t>(out.size());
    ASSERT_EQ(QENCompress(out.data(), &outSize, input.data(), uint32_t(input.size())), Z_OK);
    out.resize(outSize);
    EXPECT_EQ(out, ref);

    // One spare byte: inflating must stop at the original size and report it.
    Bytes back(input.size() + 1);
    uint32_t backSize = static_cast<uint32_t>(back.size());
    ASSERT_EQ(QENUncompress(back.data(), &backSize, out.data(), outSize), Z_OK);
    back.resize(backSize);
    EXPECT_EQ(back, input);
  }
}

// The zlib stream of "hello" printed by Python's zlib.compress(b"hello", 9).
TEST(Compression, KnownStream) {
  const Bytes stream = {0x78, 0xda, 0xcb, 0x48, 0xcd, 0xc9, 0xc9,
                        0x07, 0x00, 0x06, 0x2c, 0x02, 0x15};
  const Bytes hello = TextOf("hello");
  Bytes out(32);
  uint32_t size = 32;
  ASSERT_EQ(QENCompress(out.data(), &size, hello.data(), 5), Z_OK);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + size), stream);
  size = 32;
  ASSERT_EQ(QENUncompress(out.data(), &size, stream.data(), uint32_t(stream.size())), Z_OK);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + size), hello);
}

TEST(Compression, ResultCodes) {
  const Bytes input = test_support::RandomBytes(1000, 4);
  Bytes out(10);
  uint32_t size = 10;
  // Ten bytes cannot hold 1000 random bytes once compressed, so compress2 fails with Z_BUF_ERROR.
  EXPECT_EQ(QENCompress(out.data(), &size, input.data(), 1000), Z_BUF_ERROR);
  EXPECT_EQ(QENCompress(out.data(), nullptr, input.data(), 1000), Z_STREAM_ERROR);

  Bytes z(2000);
  uint32_t zSize = 2000;
  ASSERT_EQ(QENCompress(z.data(), &zSize, input.data(), 1000), Z_OK);
  size = 999;
  Bytes back(999);
  // The buffer is one byte short of the inflated size, so zlib returns Z_BUF_ERROR.
  EXPECT_EQ(QENUncompress(back.data(), &size, z.data(), zSize), Z_BUF_ERROR);
  // Flipping bits in the middle of the stream makes inflation fail as bad data.
  z[zSize / 2] ^= 0x55;
  size = 1000;
  back.resize(1000);
  EXPECT_EQ(QENUncompress(back.data(), &size, z.data(), zSize), Z_DATA_ERROR);
  const Bytes text = TextOf("plainly not zlib");
  size = 1000;
  // Input without a zlib header is refused as a data error, not as a stream error.
  EXPECT_EQ(QENUncompress(back.data(), &size, text.data(), uint32_t(text.size())), Z_DATA_ERROR);
}

// zlib reports how far it got even when it fails; so does QENUncompress.
TEST(Compression, OutputLengthAfterFailures) {
  const Bytes input = test_support::RandomBytes(3000, 6);
  Bytes z(4000);
  uint32_t zSize = 4000;
  ASSERT_EQ(QENCompress(z.data(), &zSize, input.data(), 3000), Z_OK);

  Bytes out(4000);
  uint32_t mine = 4000;
  uLongf theirs = 4000;
  // The stream is cut three bytes short. zlib's own uncompress on the same input is the reference
  // for both the result and the reported length.
  const int rc = QENUncompress(out.data(), &mine, z.data(), zSize - 3);
  EXPECT_EQ(rc, uncompress(out.data(), &theirs, z.data(), zSize - 3));
  EXPECT_EQ(rc, Z_DATA_ERROR);
  EXPECT_EQ(mine, theirs);

  mine = 3000;
  EXPECT_EQ(QENUncompress(out.data(), &mine, z.data(), zSize), Z_OK);
  EXPECT_EQ(mine, 3000u) << "a buffer of exactly the inflated size";
}

}  // namespace
