// Signing and verifying with a key, the algorithm chosen by the key's kind.
#ifndef QENPKI_KEY_SIGNATURE_H
#define QENPKI_KEY_SIGNATURE_H

#include <openssl/evp.h>

#include <cstddef>

namespace qenpki {

enum class KeyKind { kRsa, kEc, kSm2, kUnsupported };

KeyKind KindOf(EVP_PKEY* key);

// The largest signature |key| can make, in bytes.
int MaxSignatureSize(EVP_PKEY* key);

// Signs |length| bytes at |data| into |signature|, which holds at least
// MaxSignatureSize(key) bytes; stores the length in |signature_length|.
// Returns a QENPKI_* result.
int SignData(EVP_PKEY* key, const unsigned char* data, size_t length, unsigned char* signature,
             size_t* signature_length);

// Returns QENPKI_OK or QENPKI_ERR_BAD_SIGNATURE (QENPKI_ERR_CERTIFICATE for a
// key kind that is not verified, QENPKI_ERR_INTERNAL when OpenSSL fails).
int VerifyData(EVP_PKEY* key, const unsigned char* data, size_t length,
               const unsigned char* signature, size_t signature_length);

}  // namespace qenpki

#endif
