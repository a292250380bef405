// The working buffer's growth rules, which no export shows directly.
#include "sample/byte_buffer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "sample_oracle.h"

namespace {

using oracle::Bytes;
using sealcore::ByteBuffer;

Bytes Deflate(const std::string& text) {
  uLongf size = compressBound(text.size());
  Bytes z(size);
  compress2(z.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9);
  z.resize(size);
  return z;
}

// Highly compressible input needs many growth steps from twice the input
// size; tiny inputs must grow too, not stall below five bytes.
TEST(ByteBuffer, DecompressionGrowsUntilItFits) {
  for (size_t n : {0u, 1u, 4u, 1000u, 300000u}) {
    const std::string text(n, 'z');
    const Bytes z = Deflate(text);
    ByteBuffer buffer;
    ASSERT_EQ(buffer.AssignDecompressed(z.data(), z.size()), Z_OK) << n;
    ASSERT_EQ(buffer.length(), static_cast<int32_t>(n));
    EXPECT_EQ(std::string(buffer.text(), n), text);
  }
}

// The parser may jump up to four bytes past the last byte of the text.
TEST(ByteBuffer, InflatedTextIsFollowedByFourZeros) {
  for (size_t n : {0u, 1u, 7u, 100u}) {
    const Bytes z = Deflate(std::string(n, '\xE5'));
    ByteBuffer buffer;
    ASSERT_EQ(buffer.AssignDecompressed(z.data(), z.size()), Z_OK) << n;
    ASSERT_GE(buffer.capacity(), n + 4);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(buffer.data()[n + i], 0) << n << " " << i;
  }
}

TEST(ByteBuffer, DecompressionStopsAtItsLimit) {
  const Bytes z = Deflate(std::string(5000, 'z'));
  ByteBuffer buffer;
  EXPECT_EQ(buffer.AssignDecompressed(z.data(), z.size(), 4999), Z_BUF_ERROR);
  EXPECT_EQ(buffer.length(), 0);
  EXPECT_LE(buffer.capacity(), 4999u);
  EXPECT_EQ(buffer.AssignDecompressed(z.data(), z.size(), 5000), Z_OK);
}

// Each step of the sample pipeline takes the buffer's own content as input.
TEST(ByteBuffer, OwnContentAsInput) {
  const std::string doc = "<SignInfo>" + std::string(3000, 'q') + "</SignInfo>";
  ByteBuffer buffer;
  ASSERT_EQ(buffer.AssignCompressed(reinterpret_cast<const uint8_t*>(doc.data()), doc.size()),
            Z_OK);
  ASSERT_TRUE(buffer.AssignEnciphered(buffer.data(), static_cast<size_t>(buffer.length())));
  ASSERT_TRUE(buffer.AssignDeciphered(buffer.data(), static_cast<size_t>(buffer.length())));
  ASSERT_EQ(buffer.AssignDecompressed(buffer.data(), static_cast<size_t>(buffer.length())), Z_OK);
  EXPECT_EQ(std::string(buffer.text(), static_cast<size_t>(buffer.length())), doc);
  const uint32_t capacity = buffer.capacity();
  buffer.AssignBase64(buffer.data(), 3);
  EXPECT_STREQ(buffer.text(), "PFNp");  // "<Si"
  EXPECT_EQ(buffer.capacity(), capacity) << "the buffer never shrinks";
  EXPECT_EQ(buffer.AssignBase64Decoded(buffer.text()), 3);
  EXPECT_EQ(std::string(buffer.text(), 3), "<Si");
}

}  // namespace
