// sealtool's image-header reader on untrusted bytes: it never reads past
// the input (ASan), ends on any marker chain, and reports a size only for a
// type it recognised, never a negative one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so any read past the end is a heap overflow.
  std::vector<unsigned char> copy(data, data + size);
  const sealtool::ImageInfo info = sealtool::ReadImageInfo(copy.data(), copy.size());
  const bool known = info.type == "gif" || info.type == "png" || info.type == "jpeg" ||
                     info.type == "bmp";
  if (!known && info.type != "unknown") std::abort();
  if (info.has_size && (!known || info.width < 0 || info.height < 0)) std::abort();
  return 0;
}
