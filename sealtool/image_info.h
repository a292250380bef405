// The kind and pixel size of a seal image, read from its file header.
#ifndef SEALTOOL_IMAGE_INFO_H
#define SEALTOOL_IMAGE_INFO_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace sealtool {

struct ImageInfo {
  std::string type;  // "gif", "png", "jpeg", "bmp", or "unknown"
  bool has_size = false;
  int32_t width = 0;
  int32_t height = 0;
};

// Looks at the first bytes of |data|: a GIF's logical screen, a PNG's IHDR
// chunk, the first start-of-frame marker of a JPEG, or a BMP's info header
// (a negative BMP height, meaning top-down rows, is reported as positive).
// A recognised type whose header is cut short has has_size false.
ImageInfo ReadImageInfo(const unsigned char* data, size_t size);

}  // namespace sealtool

#endif
