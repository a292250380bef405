/*
 * Splits an RGBA image into a colour stream of 3 bytes per pixel and an alpha stream of 1 byte per
 * pixel, and zlib-compresses each one. The alpha stream is left empty when every pixel has alpha
 * 255.
 */
#include "image_streams.h"

#include <zlib.h>

namespace sealstamp {

namespace {

bool Deflate(const std::string& raw, std::string* out) {
  // compressBound gives the worst-case output size, so one compress2 call is enough. On return,
  // size holds the real length, and the string is trimmed to it.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  out->resize(size);
  if (compress2(reinterpret_cast<Bytef*>(&(*out)[0]), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return false;
  }
  out->resize(size);
  return true;
}

}  // namespace

bool MakeImageStreams(const RgbaImage& image, ImageStreams* streams) {
  // The loop reads width*height*4 bytes from rgba, so the image must hold at least that many.
  const size_t pixels = static_cast<size_t>(image.width) * image.height;
  std::string rgb(pixels * 3, '\0');
  std::string alpha(pixels, '\0');
  bool opaque = true;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* pixel = &image.rgba[i * 4];
    rgb[i * 3] = static_cast<char>(pixel[0]);
    rgb[i * 3 + 1] = static_cast<char>(pixel[1]);
    rgb[i * 3 + 2] = static_cast<char>(pixel[2]);
    alpha[i] = static_cast<char>(pixel[3]);
    opaque = opaque && pixel[3] == 255;
  }
  if (!Deflate(rgb, &streams->rgb)) return false;
  // Clearing first means an opaque image never keeps alpha from earlier contents. For an opaque
  // image the short-circuit skips compressing the alpha; if compressing fails the result is false.
  streams->alpha.clear();
  return opaque || Deflate(alpha, &streams->alpha);
}

}  // namespace sealstamp
