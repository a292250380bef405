/*
 * Copies single items or all items of a decoded sign-info record into caller buffers. CopyItem
 * sends each item to a text, number or byte copier. Each copier leaves both the output and its
 * length unchanged when the buffer is missing or too small. CopyAllItems fills whichever outputs
 * are non-null.
 */
#include "sample/sign_info_query.h"

#include <cstdio>
#include <cstring>

namespace sealcore {
namespace {

// A text goes out with its terminator, and only when the buffer is larger
// than the text.
void CopyText(const char* text, unsigned char* out, int* outLength) {
  const size_t n = std::strlen(text);
  // A text of n bytes needs a buffer of at least n + 1. For "Li Lei" (n = 6), *outLength must be 7
  // or more; with 6, neither out nor *outLength changes.
  if (*outLength <= 0 || static_cast<size_t>(*outLength) <= n || out == nullptr) return;
  std::memcpy(out, text, n + 1);
  *outLength = static_cast<int>(n + 1);
}

// Every number, the certificate type of any value included, goes out as its
// whole decimal text under the text rule, so no buffer is ever overrun.
void CopyNumber(int32_t value, unsigned char* out, int* outLength) {
  // Sixteen bytes hold the longest int32 text, "-2147483648": eleven characters plus the
  // terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  CopyText(text, out, outLength);
}

void CopyBytes(const uint8_t* bytes, int32_t count, unsigned char* out, int* outLength) {
  // A count of zero or less reports length 0 even when out is null, and nothing is copied.
  if (count <= 0) {
    *outLength = 0;
    return;
  }
  if (*outLength < count || out == nullptr) return;
  std::memcpy(out, bytes, static_cast<size_t>(count));
  *outLength = count;
}

}  // namespace

void CopyItem(const SignInfoRecord& record, int item, unsigned char* out, int* outLength) {
  // With no length there is nothing to check a buffer against, so the call does nothing. An
  // unknown item also leaves everything as it was.
  if (outLength == nullptr) return;
  switch (item) {
    case ItemUserName:
      CopyText(record.UserName, out, outLength);
      break;
    case ItemPIN:
      CopyText(record.PIN, out, outLength);
      break;
    case ItemImage:
      CopyBytes(record.Image, record.ImageLength, out, outLength);
      break;
    case ItemImageWidth:
      CopyNumber(record.ImageWidth, out, outLength);
      break;
    case ItemImageHeight:
      CopyNumber(record.ImageHeight, out, outLength);
      break;
    case ItemCert:
      CopyBytes(record.Cert, record.CertLength, out, outLength);
      break;
    case ItemCertType:
      CopyNumber(record.CertType, out, outLength);
      break;
    default:
      break;
  }
}

void CopyAllItems(const SignInfoRecord& record, char* userName, char* pin, unsigned char* image,
                  int* imageLength, int* width, int* height, unsigned char* cert, int* certLength,
                  int* certType) {
  if (userName) std::memcpy(userName, record.UserName, std::strlen(record.UserName) + 1);
  if (pin) std::memcpy(pin, record.PIN, std::strlen(record.PIN) + 1);
  // The image goes out only when the given length covers it. Otherwise both image and *imageLength
  // keep their values.
  if (image && imageLength && *imageLength >= record.ImageLength) {
    if (record.ImageLength > 0) {
      std::memcpy(image, record.Image, static_cast<size_t>(record.ImageLength));
    }
    *imageLength = record.ImageLength;
  }
  if (height) *height = record.ImageHeight;
  if (width) *width = record.ImageWidth;
  // The certificate is copied only for a nonzero CertType. A record of type 0 leaves cert and
  // *certLength alone, though certType is still written below.
  if (cert && certLength && record.CertType != 0 && *certLength >= record.CertLength) {
    if (record.CertLength > 0) {
      std::memcpy(cert, record.Cert, static_cast<size_t>(record.CertLength));
    }
    *certLength = record.CertLength;
  }
  if (certType) *certType = record.CertType;
}

}  // namespace sealcore
