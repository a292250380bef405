// The picture loader of the picture control: decodes one image held in
// memory. It takes the place of the Windows picture loader and accepts GIF
// (its first image), BMP, JPEG, PNG and ICO; other formats are refused.
#ifndef SEALPIN_PICTURE_DECODER_H
#define SEALPIN_PICTURE_DECODER_H

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace sealpin {

// Largest width or height the control shows. The images come from 12 KB
// sample blocks, whose GIF headers may claim up to 65535 x 65535 pixels;
// refusing what no seal needs keeps a hostile header from costing gigabytes.
constexpr int kMaxPictureSide = 2048;

// Decodes the |size| bytes at |data|; a null image when they are not a
// picture of an accepted format, are damaged beyond the first image, or
// decode to a width or height of 0 or above kMaxPictureSide.
QImage DecodePicture(const uint8_t* data, size_t size);

}  // namespace sealpin

#endif
