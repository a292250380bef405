/*
 * Checks a decoded image's size against the library limits and picks the PNG or GIF decoder by the
 * first bytes.
 */
#include "seal_image.h"

#include <cstring>

#include "sealstamp.h"

namespace sealstamp {

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr char kGifSignature[] = "GIF8";

}  // namespace

bool ImageSizeAllowed(long long width, long long height) {
  // The pixel count is checked only after both sides pass their own limits.
  return width >= 1 && height >= 1 && width <= SEALSTAMP_MAX_IMAGE_SIDE &&
         height <= SEALSTAMP_MAX_IMAGE_SIDE && width * height <= SEALSTAMP_MAX_IMAGE_PIXELS;
}

bool DecodeSealImage(const uint8_t* data, size_t size, RgbaImage* image) {
  if (size >= sizeof(kPngSignature) &&
      std::memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0) {
    return DecodePng(data, size, image);
  }
  // The four bytes GIF8 match both GIF87a and GIF89a headers.
  if (size >= 4 && std::memcmp(data, kGifSignature, 4) == 0) return DecodeGif(data, size, image);
  return false;
}

}  // namespace sealstamp
