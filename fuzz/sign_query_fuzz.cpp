// The sample query exports with outputs of exactly the size the caller
// claims: QENExtractSignInfoItem and QENExtractAllSignInfo must never write
// past a buffer, must agree with QENExtractSignInfo on whether the bytes are
// a sample, and must give back exactly the record's items.
//
// Input: one byte of item code, two of output size, two of image size, two
// of certificate size, one of flags, then either a document (sealed here
// with zlib and the sample key, so that the reader gets past its layers) or,
// when flag bit 0 is set, raw sample bytes.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sealcore.h"
#include "cipher/buffer_cipher.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Seal(const uint8_t* text, size_t n) {
  uLongf size = compressBound(n);
  Bytes z(size);
  if (compress2(z.data(), &size, text, n, 9) != Z_OK) std::abort();
  z.resize(size);
  QENCodeBuffer(z.data(), z.data(), z.size(), sealcore::kSampleKey);
  return z;
}

// A heap block of exactly |n| bytes, so the sanitizer sees any write past it.
std::unique_ptr<uint8_t[]> Exact(size_t n) {
  auto p = std::make_unique<uint8_t[]>(n ? n : 1);
  std::memset(p.get(), 0xA5, n ? n : 1);
  return p;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Decimal(int32_t v) { return std::to_string(v); }

void CheckItem(const Bytes& sample, const SignInfoRecord& record, int item, int capacity) {
  auto out = Exact(static_cast<size_t>(capacity));
  int length = capacity;
  const int rc =
      QENExtractSignInfoItem(sample.data(), int(sample.size()), item, out.get(), &length);
  Check(rc == 1);
  std::string text;
  const uint8_t* bytes = nullptr;
  int count = -1;
  switch (item) {
    case ItemUserName:
      text = record.UserName;
      break;
    case ItemPIN:
      text = record.PIN;
      break;
    case ItemImageWidth:
      text = Decimal(record.ImageWidth);
      break;
    case ItemImageHeight:
      text = Decimal(record.ImageHeight);
      break;
    case ItemCertType:
      text = Decimal(record.CertType);
      break;
    case ItemImage:
      bytes = record.Image, count = record.ImageLength;
      break;
    case ItemCert:
      bytes = record.Cert, count = record.CertLength;
      break;
    default:
      Check(length == capacity);
      return;
  }
  if (bytes != nullptr) {
    const int n = count > 0 ? count : 0;
    if (capacity >= n) {
      Check(length == n && std::memcmp(out.get(), bytes, size_t(n)) == 0);
    } else {
      Check(length == capacity);
    }
    return;
  }
  const int n = int(text.size());
  if (capacity > n) {
    Check(length == n + 1 && std::memcmp(out.get(), text.c_str(), size_t(n) + 1) == 0);
  } else {
    Check(length == capacity);
  }
}

void CheckAll(const Bytes& sample, const SignInfoRecord& record, int imageCapacity,
              int certCapacity) {
  auto name = Exact(21), pin = Exact(21);
  auto image = Exact(size_t(imageCapacity)), cert = Exact(size_t(certCapacity));
  int imageLength = imageCapacity, certLength = certCapacity, width = 0, height = 0, type = 0;
  const int rc =
      QENExtractAllSignInfo(sample.data(), int(sample.size()), reinterpret_cast<char*>(name.get()),
                            reinterpret_cast<char*>(pin.get()), image.get(), &imageLength, &width,
                            &height, cert.get(), &certLength, &type);
  Check(rc == 1);
  Check(std::strcmp(reinterpret_cast<char*>(name.get()), record.UserName) == 0);
  Check(std::strcmp(reinterpret_cast<char*>(pin.get()), record.PIN) == 0);
  Check(width == record.ImageWidth && height == record.ImageHeight && type == record.CertType);
  const int n = record.ImageLength > 0 ? record.ImageLength : 0;
  if (imageCapacity >= n) {
    Check(imageLength == record.ImageLength && std::memcmp(image.get(), record.Image, n) == 0);
  } else {
    Check(imageLength == imageCapacity);
  }
  const int c = record.CertLength > 0 ? record.CertLength : 0;
  if (record.CertType != 0 && certCapacity >= c) {
    Check(certLength == record.CertLength && std::memcmp(cert.get(), record.Cert, c) == 0);
  } else {
    Check(certLength == certCapacity);
  }
}

uint16_t Take16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 8;
  if (size < kHeader || size > (1u << 20)) return 0;
  const int item = data[0] % 10;
  const int capacity = Take16(data + 1) % (SEALCORE_IMAGE_SIZE + 2);
  const int imageCapacity = Take16(data + 3) % (SEALCORE_IMAGE_SIZE + 2);
  const int certCapacity = Take16(data + 5) % (SEALCORE_CERT_SIZE + 2);
  const bool raw = data[7] & 1;
  const Bytes sample =
      raw ? Bytes(data + kHeader, data + size) : Seal(data + kHeader, size - kHeader);
  if (sample.empty()) return 0;

  auto record = std::make_unique<SignInfoRecord>();
  std::memset(record.get(), 0, sizeof *record);
  const int read = QENExtractSignInfo(sample.data(), int(sample.size()), record.get());
  if (read != 1) {
    // Not a sample: neither query may write anything.
    auto out = Exact(size_t(capacity));
    int length = capacity;
    Check(QENExtractSignInfoItem(sample.data(), int(sample.size()), item, out.get(), &length) ==
              0 &&
          length == capacity);
    int w = 7;
    Check(QENExtractAllSignInfo(sample.data(), int(sample.size()), nullptr, nullptr, nullptr,
                                nullptr, &w, nullptr, nullptr, nullptr, nullptr) == 0 &&
          w == 7);
    return 0;
  }
  CheckItem(sample, *record, item, capacity);
  CheckAll(sample, *record, imageCapacity, certCapacity);
  return 0;
}
