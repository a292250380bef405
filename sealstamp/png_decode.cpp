// PNG through libpng's simplified interface, which does every conversion
// (palette, gray, 16-bit, tRNS) to 8-bit RGBA itself and reports failures
// as results rather than by longjmp.
#include <png.h>

#include "seal_image.h"

namespace sealstamp {

namespace {

// Frees libpng's state on every way out.
class PngImageGuard {
 public:
  explicit PngImageGuard(png_image* image) : image_(image) {}
  PngImageGuard(const PngImageGuard&) = delete;
  PngImageGuard& operator=(const PngImageGuard&) = delete;
  ~PngImageGuard() { png_image_free(image_); }

 private:
  png_image* image_;
};

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, RgbaImage* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  PngImageGuard guard(&png);
  if (!png_image_begin_read_from_memory(&png, data, size)) return false;
  if (!ImageSizeAllowed(png.width, png.height)) return false;
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) return false;
  // libpng reports damage it could work around (a bad CRC in an ancillary
  // chunk) as a warning; only errors count.
  if (PNG_IMAGE_FAILED(png)) return false;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgba = std::move(pixels);
  return true;
}

}  // namespace sealstamp
