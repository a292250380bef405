/*
 * Exposes SM3 digests of a whole buffer. QENHash writes the digest into a buffer the caller must
 * size, while QENHash2 first checks the size the caller states and then reports how many bytes it
 * wrote. Both run one init, update and final through Hash and return 0 or 1.
 */
#include <memory>
#include <new>

#include "sealcore.h"
#include "digest/sm3.h"

namespace {

// Hashes |length| bytes; 1 for bad arguments or when no context can be had.
int Hash(const unsigned char* data, int length, unsigned char* digest) {
  // A null data pointer is accepted when length is 0, which hashes the empty message.
  if (length < 0 || (length > 0 && data == nullptr) || digest == nullptr) return 1;
  // With nothrow, a failed allocation becomes a return of 1 instead of an exception escaping
  // through the exported call.
  std::unique_ptr<sealcore::Sm3Context> ctx(new (std::nothrow) sealcore::Sm3Context);
  if (!ctx) return 1;
  sealcore::Sm3Init(ctx.get());
  if (length > 0) sealcore::Sm3Update(ctx.get(), data, static_cast<uint32_t>(length));
  sealcore::Sm3Final(ctx.get(), digest);  // wipes the context
  return 0;
}

}  // namespace

SEALCORE_API int SEALCORE_CALL QENHash(const unsigned char* data, int length,
                                       unsigned char* digest) {
  return Hash(data, length, digest);
}

SEALCORE_API int SEALCORE_CALL QENHash2(const unsigned char* data, int length,
                                        unsigned char* digest, int* digestLength) {
  // digestLength is read and written: on entry it must be at least the digest size, and it is
  // overwritten only on success, so a failure leaves the caller's value as given.
  if (digest == nullptr || digestLength == nullptr ||
      *digestLength < static_cast<int>(sealcore::kSm3DigestSize)) {
    return 1;
  }
  const int rc = Hash(data, length, digest);
  if (rc == 0) *digestLength = static_cast<int>(sealcore::kSm3DigestSize);
  return rc;
}
