// The seal's picture, decoded from PNG or GIF to 8-bit RGBA.
#ifndef SEALSTAMP_SEAL_IMAGE_H
#define SEALSTAMP_SEAL_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sealstamp {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

// True when |width| x |height| is within the library's image bounds.
bool ImageSizeAllowed(long long width, long long height);

// Decodes a PNG (any bit depth and colour type, tRNS kept as alpha).
bool DecodePng(const uint8_t* data, size_t size, RgbaImage* image);

// Decodes the first frame of a GIF onto its logical screen; the
// transparent colour, indices outside the colour map and the screen outside
// the frame are transparent.
bool DecodeGif(const uint8_t* data, size_t size, RgbaImage* image);

// PNG or GIF by their signatures; false for anything else or a corrupt or
// oversized image.
bool DecodeSealImage(const uint8_t* data, size_t size, RgbaImage* image);

}  // namespace sealstamp

#endif
