/*
 * Builds and reads test samples without sealcore. SealDocument deflates a document at level 9 and
 * encrypts it with Sm4Le, OpenSample reverses both steps, and SampleBase64 produces text in the
 * sample alphabet. Sm4Le byte-swaps each 4-byte word of key and data around OpenSSL's SM4-ECB, so
 * the words are read little-endian.
 */
#include "sample_oracle.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <stdexcept>

namespace oracle {
namespace {

// Reverses each whole 4-byte word, so 01 02 03 04 becomes 04 03 02 01; a tail of 1 to 3 bytes
// stays unchanged.
void SwapWords(uint8_t* p, size_t n) {
  for (size_t i = 0; i + 4 <= n; i += 4) {
    std::swap(p[i], p[i + 3]);
    std::swap(p[i + 1], p[i + 2]);
  }
}

}  // namespace

Bytes Sm4Le(const Bytes& data, const std::string& key, bool encrypt) {
  if (key.size() != 16) throw std::invalid_argument("SM4 key must be 16 bytes");
  uint8_t k[16];
  std::copy(key.begin(), key.end(), k);
  SwapWords(k, sizeof k);
  Bytes out = data;
  // For example, 4099 bytes give 4096 here, and the last 3 stay plain.
  const size_t whole = data.size() / 16 * 16;
  SwapWords(out.data(), whole);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  if (!ctx || !EVP_CipherInit_ex(ctx, EVP_sm4_ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) ||
      !EVP_CIPHER_CTX_set_padding(ctx, 0) ||
      (whole && !EVP_CipherUpdate(ctx, out.data(), &len, out.data(), static_cast<int>(whole)))) {
    EVP_CIPHER_CTX_free(ctx);
    throw std::runtime_error("OpenSSL SM4 failed");
  }
  EVP_CIPHER_CTX_free(ctx);
  SwapWords(out.data(), whole);
  return out;
}

Bytes SealDocument(const std::string& document) {
  uLongf size = compressBound(document.size());
  Bytes z(size);
  if (compress2(z.data(), &size, reinterpret_cast<const Bytef*>(document.data()), document.size(),
                9) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  z.resize(size);
  return Sm4Le(z, kSampleKey, true);
}

std::string OpenSample(const Bytes& sample) {
  const Bytes z = Sm4Le(sample, kSampleKey, false);
  // Documents larger than 64 MiB fail to inflate and give "".
  std::string doc(64 << 20, '\0');
  uLongf size = doc.size();
  if (uncompress(reinterpret_cast<Bytef*>(&doc[0]), &size, z.data(), z.size()) != Z_OK) return {};
  doc.resize(size);
  return doc;
}

std::string SampleBase64(const Bytes& data) {
  // Five bytes, for example, give 4*((5+2)/3)+1 = 9: eight characters plus the zero that
  // EVP_EncodeBlock writes.
  std::string text(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]), data.data(),
                                static_cast<int>(data.size()));
  text.resize(static_cast<size_t>(n));
  for (char& c : text) {
    if (c == '+') c = '*';
    if (c == '/') c = '-';
    if (c == '=') c = '[';
  }
  return text;
}

}  // namespace oracle
