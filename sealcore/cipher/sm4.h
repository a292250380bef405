// SM4 block cipher (GB/T 32907-2016) with the sample format's word order:
// key and data words are read and written little-endian, where the standard
// reads them big-endian. Everything else is the standard's cipher.
#ifndef SEALCORE_CIPHER_SM4_H
#define SEALCORE_CIPHER_SM4_H

#include <cstddef>
#include <cstdint>

namespace sealcore {

constexpr size_t kSm4BlockSize = 16;
constexpr size_t kSm4KeySize = 16;
constexpr int kSm4Rounds = 32;

// Encryption round keys rk0..rk31; decryption walks them backwards.
struct Sm4Key {
  uint32_t rk[kSm4Rounds];
};

// Expands the 16 bytes at |key| into |out|.
void Sm4ExpandKey(const uint8_t* key, Sm4Key* out);

// Enciphers or deciphers |blocks| consecutive 16-byte blocks of |buf| in place.
void Sm4EncryptBlocks(const Sm4Key& key, uint8_t* buf, size_t blocks);
void Sm4DecryptBlocks(const Sm4Key& key, uint8_t* buf, size_t blocks);

}  // namespace sealcore

#endif
