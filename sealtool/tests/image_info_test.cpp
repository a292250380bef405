// Image headers laid out as their formats define them, each cut at the
// point where the size becomes readable, and one byte short of it.
#include "image_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sealtool {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes B(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<unsigned char>(b));
  return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Case {
  const char* name;
  Bytes data;
  const char* type;
  bool has_size;
  int32_t width;
  int32_t height;
};

std::vector<Case> Cases() {
  // GIF89a, logical screen 300 x 2 (little-endian), then flags.
  const Bytes gif = Cat({Text("GIF89a"), B({0x2C, 0x01, 0x02, 0x00, 0xF7, 0, 0})});
  // PNG signature, IHDR length 13, "IHDR", width 70000 and height 5 (big-endian).
  const Bytes png = Cat({B({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}),
                         Text("IHDR"), B({0, 1, 0x11, 0x70, 0, 0, 0, 5, 8, 6, 0, 0, 0})});
  // JPEG: SOI, APP0 (JFIF), DHT (FFC4, not a frame), SOF2 with height 480,
  // width 640.
  const Bytes jpeg =
      Cat({B({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}), Text("JFIF"), B({0, 1, 1, 0, 0, 1, 0, 1, 0, 0}),
           B({0xFF, 0xC4, 0x00, 0x05, 0x00, 0x01, 0x02}),
           B({0xFF, 0xFF, 0xC2, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03})});
  // BMP: file header (14 bytes), BITMAPINFOHEADER size 40, width 64,
  // height -32 (top-down rows).
  const Bytes bmp = Cat({Text("BM"), B({0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}),
                         B({40, 0, 0, 0, 64, 0, 0, 0, 0xE0, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0})});
  // OS/2 BITMAPCOREHEADER: size 12, 16-bit width 10 and height 20.
  const Bytes bmp_core = Cat({Text("BM"), B({0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0}),
                              B({12, 0, 0, 0, 10, 0, 20, 0, 1, 0, 24, 0})});
  const auto cut = [](const Bytes& data, size_t size) {
    return Bytes(data.begin(), data.begin() + static_cast<long>(size));
  };
  return {
      {"gif", gif, "gif", true, 300, 2},
      {"gif87a", Cat({Text("GIF87a"), B({1, 0, 1, 0})}), "gif", true, 1, 1},
      {"gif_one_short", cut(gif, 9), "gif", false, 0, 0},
      {"png", png, "png", true, 70000, 5},
      {"png_one_short", cut(png, 23), "png", false, 0, 0},
      {"jpeg_skips_dht", jpeg, "jpeg", true, 640, 480},
      {"jpeg_one_short", cut(jpeg, jpeg.size() - 3), "jpeg", false, 0, 0},
      {"jpeg_scan_before_frame",
       B({0xFF, 0xD8, 0xFF, 0xDA, 0, 8, 0xFF, 0xC0, 0, 17, 8, 0, 1, 0, 1}), "jpeg", false, 0, 0},
      {"bmp_top_down", bmp, "bmp", true, 64, 32},
      {"bmp_core_header", bmp_core, "bmp", true, 10, 20},
      {"bmp_one_short", cut(bmp, 25), "bmp", false, 0, 0},
      {"text", Text("hello, world"), "unknown", false, 0, 0},
      {"empty", Bytes(), "unknown", false, 0, 0},
  };
}

TEST(ImageInfoTest, HeadersGiveTypeAndSize) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const ImageInfo info = ReadImageInfo(c.data.data(), c.data.size());
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.has_size, c.has_size);
    if (c.has_size) {
      EXPECT_EQ(info.width, c.width);
      EXPECT_EQ(info.height, c.height);
    }
  }
}

TEST(ImageInfoTest, JpegWithZeroLengthSegmentEnds) {
  // A segment length below 2 would loop forever if taken at face value.
  const Bytes data = B({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00, 0xFF, 0xC0, 0, 17, 8, 0, 1, 0, 1});
  EXPECT_FALSE(ReadImageInfo(data.data(), data.size()).has_size);
}

}  // namespace
}  // namespace sealtool
