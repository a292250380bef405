// An independent writer and reader of signature samples for tests: OpenSSL's
// SM4 (with the format's little-endian words swapped into the standard's
// order) and zlib's own compress2/uncompress. Nothing here calls sealcore.
#ifndef SEALCORE_TESTS_SUPPORT_SAMPLE_ORACLE_H
#define SEALCORE_TESTS_SUPPORT_SAMPLE_ORACLE_H

#include <cstdint>
#include <string>
#include <vector>

#include "test_support/hex.h"

namespace oracle {

using Bytes = std::vector<uint8_t>;

constexpr char kSampleKey[] = "mkqvtrhwzbnjxlcd";

// SM4-ECB over the whole 16-byte blocks of |data| through OpenSSL, reading
// key and data words little-endian; the tail is copied unchanged.
Bytes Sm4Le(const Bytes& data, const std::string& key, bool encrypt);

// The sample that holds |document|: zlib level 9, then SM4 under the key.
Bytes SealDocument(const std::string& document);

// The document inside |sample|, or "" when it does not inflate.
std::string OpenSample(const Bytes& sample);

// Standard base64 (OpenSSL) with the sample alphabet's three substitutions.
std::string SampleBase64(const Bytes& data);

}  // namespace oracle

#endif
