// The seal picture as the data of PDF image XObjects: the colour samples
// and, when any pixel is not opaque, the alpha samples for a soft mask;
// both compressed for /FlateDecode.
#ifndef SEALSTAMP_IMAGE_STREAMS_H
#define SEALSTAMP_IMAGE_STREAMS_H

#include <string>

#include "seal_image.h"

namespace sealstamp {

struct ImageStreams {
  std::string rgb;    // Flate-compressed, 3 bytes a pixel
  std::string alpha;  // Flate-compressed, 1 byte a pixel; empty when opaque
};

// False only when zlib fails (out of memory).
bool MakeImageStreams(const RgbaImage& image, ImageStreams* streams);

}  // namespace sealstamp

#endif
