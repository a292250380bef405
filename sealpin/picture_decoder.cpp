/*
 * Decodes an in-memory picture with Qt's image reader over a read-only buffer that wraps the bytes
 * without copying. Formats outside the listed five are refused, and size limits are enforced both
 * before and after decoding.
 */
#include "picture_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace sealpin {

QImage DecodePicture(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0 || size > static_cast<size_t>(INT32_MAX)) return {};
  QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  if (format != "gif" && format != "bmp" && format != "jpeg" && format != "png" &&
      format != "ico") {
    return {};
  }
  const QSize declared = reader.size();
  // An oversize declared size is refused before any pixels are allocated; a size the reader cannot
  // tell before decoding is checked after reading.
  if (declared.isValid() &&
      (declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide)) {
    return {};
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) return {};
  if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide) return {};
  // Every image returned has this one pixel format.
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace sealpin
