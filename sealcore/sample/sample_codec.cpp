#include "sample/sample_codec.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "platform/secure_zero.h"
#include "sample/byte_buffer.h"
#include "sample/sign_document.h"

namespace sealcore {
namespace {

// Copies what the sample supplied, and nothing else, so that a caller's
// bytes behind the texts and past the lengths stay as they were.
void CopyOut(const SignInfoRecord& work, SignInfoRecord* info) {
  std::memcpy(info->UserName, work.UserName, std::strlen(work.UserName) + 1);
  std::memcpy(info->PIN, work.PIN, std::strlen(work.PIN) + 1);
  info->ImageLength = work.ImageLength;
  if (work.ImageLength > 0) {
    std::memcpy(info->Image, work.Image, static_cast<size_t>(work.ImageLength));
  }
  info->ImageWidth = work.ImageWidth;
  info->ImageHeight = work.ImageHeight;
  info->CertType = work.CertType;
  info->CertLength = work.CertLength;
  if (work.CertLength > 0) {
    std::memcpy(info->Cert, work.Cert, static_cast<size_t>(work.CertLength));
  }
}

}  // namespace

int EncodeSample(const SignInfoRecord* info, unsigned char* out, int* outLength) {
  if (info == nullptr || outLength == nullptr) return QEN_SIGN_INVALID_RECORD;
  if (info->ImageLength > SEALCORE_IMAGE_SIZE || info->CertLength > SEALCORE_CERT_SIZE) {
    return QEN_SIGN_INVALID_RECORD;
  }

  std::string document = PrintSignDocument(*info);
  ByteBuffer buffer;
  // A failed compression leaves length 0 and so an empty sample, as every
  // writer of the format does; with a buffer sized for the worst case it
  // cannot fail short of memory exhaustion.
  buffer.AssignCompressed(reinterpret_cast<const uint8_t*>(document.data()), document.size());
  platform::SecureZero(&document[0], document.size());
  buffer.AssignEnciphered(buffer.data(), static_cast<size_t>(buffer.length()));

  if (*outLength < buffer.length()) return QEN_SIGN_BUFFER_TOO_SMALL;
  if (buffer.length() > 0) {
    if (out == nullptr) return QEN_SIGN_INVALID_RECORD;
    std::memcpy(out, buffer.data(), static_cast<size_t>(buffer.length()));
  }
  *outLength = buffer.length();
  return QEN_SIGN_OK;
}

WipedRecord::~WipedRecord() { platform::SecureZero(&record, sizeof record); }

bool DecodeSampleInto(const unsigned char* data, int length, SignInfoRecord* zeroed) {
  if (data == nullptr || length <= 0 || zeroed == nullptr) return false;

  ByteBuffer buffer;
  buffer.AssignDeciphered(data, static_cast<size_t>(length));
  if (buffer.AssignDecompressed(buffer.data(), static_cast<size_t>(buffer.length())) != Z_OK) {
    return false;
  }
  const bool ok = ReadSignDocument(buffer.text(), zeroed);
  buffer.Wipe();
  return ok;
}

bool DecodeSample(const unsigned char* data, int length, SignInfoRecord* info) {
  if (info == nullptr) return false;
  // Decoded apart first, so that a sample rejected halfway leaves the
  // caller's record untouched.
  WipedRecord work;
  if (!DecodeSampleInto(data, length, &work.record)) return false;
  CopyOut(work.record, info);
  return true;
}

}  // namespace sealcore
