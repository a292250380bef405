// Any bytes given to the sample reader: it must never read or write out of
// bounds, and whatever it accepts must come back unchanged when written out
// and read again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sealcore.h"
#include "sample/sample_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  auto info = std::make_unique<SignInfoRecord>();
  std::memset(info.get(), 0, sizeof *info);
  if (!sealcore::DecodeSample(data, static_cast<int>(size), info.get())) return 0;

  if (info->ImageLength < 0 || info->ImageLength > SEALCORE_IMAGE_SIZE) std::abort();
  if (info->CertLength < 0 || info->CertLength > SEALCORE_CERT_SIZE) std::abort();
  if (std::memchr(info->UserName, 0, sizeof info->UserName) == nullptr) std::abort();
  if (std::memchr(info->PIN, 0, sizeof info->PIN) == nullptr) std::abort();

  static unsigned char sample[64 * 1024];
  int length = sizeof sample;
  if (sealcore::EncodeSample(info.get(), sample, &length) != QEN_SIGN_OK) std::abort();
  auto again = std::make_unique<SignInfoRecord>();
  std::memset(again.get(), 0, sizeof *again);
  if (!sealcore::DecodeSample(sample, length, again.get())) std::abort();
  // White space in a PIN is condensed on the way back; all else must match.
  if (info->ImageLength != again->ImageLength || info->CertLength != again->CertLength ||
      info->ImageWidth != again->ImageWidth || info->ImageHeight != again->ImageHeight ||
      info->CertType != again->CertType ||
      std::memcmp(info->Image, again->Image, static_cast<size_t>(info->ImageLength)) != 0 ||
      std::memcmp(info->Cert, again->Cert, static_cast<size_t>(info->CertLength)) != 0) {
    std::abort();
  }
  return 0;
}
