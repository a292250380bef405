/*
 * Recognises GIF, PNG, JPEG and BMP data by their leading signature bytes and reads the pixel
 * width and height from each format's header. ReadImageInfo picks the format, and SetSize records
 * the size only when both values fit in 32 signed bits after taking magnitudes. For truncated or
 * odd headers, has_size stays unset while type still names the format.
 */
#include "image_info.h"

#include <cstring>

#include "platform/byte_order.h"

namespace sealtool {

namespace {

using platform::Load16Be;
using platform::Load16Le;

uint32_t Load32Be(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
// Signed because BMP stores a negative height for images whose rows run top down.
int32_t Load32LeSigned(const unsigned char* p) {
  uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  return static_cast<int32_t>(v);
}

bool StartsWith(const unsigned char* data, size_t size, const char* magic, size_t length) {
  return size >= length && std::memcmp(data, magic, length) == 0;
}

void SetSize(ImageInfo* info, int64_t width, int64_t height) {
  if (width < 0) width = -width;
  if (height < 0) height = -height;
  // Magnitudes are taken first, so a BMP height of -600 becomes 600. A PNG width of 0x80000000
  // exceeds INT32_MAX and leaves the size unset.
  if (width > INT32_MAX || height > INT32_MAX) return;
  info->has_size = true;
  info->width = static_cast<int32_t>(width);
  info->height = static_cast<int32_t>(height);
}

// JPEG (ITU-T T.81, B.1.1.3): walk the marker segments to the first SOFn;
// DHT (C4), JPG (C8) and DAC (CC) share the range but carry no frame size.
void ReadJpegSize(const unsigned char* data, size_t size, ImageInfo* info) {
  // Offset 2 skips the FF D8 start-of-image marker.
  size_t pos = 2;
  while (pos + 4 <= size) {
    if (data[pos] != 0xFF) return;
    const unsigned char marker = data[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      pos += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker, so the next segment starts at pos +
    // 2 + length, and a length below 2 ends the walk.
    const uint32_t length = Load16Be(data + pos + 2);
    if (length < 2) return;
    const bool is_sof =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // Bytes pos through pos + 8 must be present; height is at pos + 5 and width at pos + 7, and
    // SetSize takes width first.
    if (is_sof) {
      // Length, precision, then height and width.
      if (pos + 9 > size) return;
      SetSize(info, Load16Be(data + pos + 7), Load16Be(data + pos + 5));
      return;
    }
    // Entropy-coded data follow SOS without segment lengths, so the walk stops there.
    if (marker == 0xD9 || marker == 0xDA) return;  // end of image, start of scan
    pos += 2 + length;
  }
}

}  // namespace

ImageInfo ReadImageInfo(const unsigned char* data, size_t size) {
  ImageInfo info;
  info.type = "unknown";
  if (data == nullptr) return info;
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) {
    info.type = "gif";
    // The logical screen width and height sit little-endian at offsets 6 and 8.
    if (size >= 10) SetSize(&info, Load16Le(data + 6), Load16Le(data + 8));
  } else if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) {
    info.type = "png";
    // IHDR must be the first chunk; its width and height are big-endian at offsets 16 and 20.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
      SetSize(&info, Load32Be(data + 16), Load32Be(data + 20));
    }
  } else if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) {
    info.type = "jpeg";
    ReadJpegSize(data, size, &info);
  } else if (StartsWith(data, size, "BM", 2)) {
    info.type = "bmp";
    if (size >= 26) {
      // Offset 14 holds the DIB header size. Sizes from 13 to 39 match neither branch and give no
      // size.
      const uint32_t header_size = static_cast<uint32_t>(Load32LeSigned(data + 14));
      if (header_size == 12) {  // OS/2 BITMAPCOREHEADER: 16-bit sizes
        SetSize(&info, Load16Le(data + 18), Load16Le(data + 20));
      } else if (header_size >= 40) {
        SetSize(&info, Load32LeSigned(data + 18), Load32LeSigned(data + 22));
      }
    }
  }
  return info;
}

}  // namespace sealtool
