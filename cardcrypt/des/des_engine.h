// The DES engine (FIPS 46-3) and its work object.
//
// DES is a legacy cipher: its 56-bit key falls to exhaustive search, and the
// S-box lookups here are indexed by secret data, so key bits may leak through
// cache timing to an attacker on the same machine.
#ifndef CARDCRYPT_DES_DES_ENGINE_H
#define CARDCRYPT_DES_DES_ENGINE_H

#include <cstddef>
#include <cstdint>

namespace cardcrypt {

constexpr int kBlockBytes = 8;
constexpr int kBlockChars = 2 * kBlockBytes;
constexpr int kDoubleKeyBytes = 16;
constexpr int kDoubleKeyChars = 2 * kDoubleKeyBytes;

// One round key: the six-bit groups of S1, S3, S5, S7 (even) and of S2, S4,
// S6, S8 (odd), one group in the low six bits of each byte.
struct RoundKey {
  uint32_t even = 0;
  uint32_t odd = 0;
};

// The work object of every DES, MAC and derivation export. It holds the key
// slot and the round keys, so each call owns its own and no two calls share
// state. Every block operation loads its key into the slot; the sixteen round
// keys of the last two keys loaded are kept for the life of the object (one
// export call), so that a call expands each of its keys once, triple DES's
// K1 and K2 included, instead of once a block.
class CDes {
 public:
  CDes() = default;
  ~CDes();
  CDes(const CDes&) = delete;
  CDes& operator=(const CDes&) = delete;

  // One DES block with the current round keys, 1..16 to encrypt or 16..1 to
  // decrypt. |in| and |out| may be the same block.
  void CryptBlock(const unsigned char in[kBlockBytes], unsigned char out[kBlockBytes],
                  bool decrypt);

  // One block in place under the 8-byte |key|.
  void EncryptBlock(unsigned char block[kBlockBytes], const unsigned char key[kBlockBytes]);
  void DecryptBlock(unsigned char block[kBlockBytes], const unsigned char key[kBlockBytes]);

  // Two-key triple DES in place under |key| = K1 || K2: E(K1, D(K2, E(K1, x)))
  // and its inverse.
  void TripleEncryptBlock(unsigned char block[kBlockBytes],
                          const unsigned char key[kDoubleKeyBytes]);
  void TripleDecryptBlock(unsigned char block[kBlockBytes],
                          const unsigned char key[kDoubleKeyBytes]);

  // One block on hex text. The block is the first 8 bytes of the whole of
  // the terminated |text| (at most 32 characters count); the key is the
  // conversion of the terminated |keyText| (the triple forms take K2 from
  // bytes 8-15, zero for a 16-character key). The 16 result characters
  // overwrite the start of |text|, which must have room for them; nothing is
  // written behind them.
  void EncryptHexBlock(char* text, const char* keyText);
  void DecryptHexBlock(char* text, const char* keyText);
  void TripleEncryptHexBlock(char* text, const char* keyText);
  void TripleDecryptHexBlock(char* text, const char* keyText);

 private:
  enum class HexOp { kEncrypt, kDecrypt, kTripleEncrypt, kTripleDecrypt };
  void HexBlock(char* text, const char* keyText, HexOp op);
  void LoadKey(const unsigned char key[kBlockBytes]);
  // The sixteen rounds of the key in the slot on the output |x| of IP;
  // returns the preoutput R16 L16 that FP takes.
  uint64_t Rounds(uint64_t x, bool decrypt) const;
  void TripleBlock(unsigned char block[kBlockBytes], const unsigned char key[kDoubleKeyBytes],
                   bool decrypt);

  // A key and its round keys of 48 bits, round 1 first, each as the six-bit
  // groups that meet S1..S8, placed where the cipher function wants them.
  struct Schedule {
    unsigned char key[kBlockBytes] = {};
    RoundKey round_keys[16] = {};
    bool filled = false;
  };
  // PC-1 of the key slot, then for each round the left rotations of both
  // 28-bit halves and PC-2 into that round's key.
  static void ComputeKeySchedule(const unsigned char key[kBlockBytes], Schedule* out);

  unsigned char key_slot_[kBlockBytes] = {};
  Schedule schedules_[2];
  int current_ = 0;  // the schedule of the key in the slot
};

// Bytes that must not outlive the call that used them (keys, chain values).
template <size_t N>
struct SecretBytes {
  unsigned char bytes[N] = {};
  ~SecretBytes();
  unsigned char* data() { return bytes; }
  static constexpr size_t size() { return N; }
  unsigned char& operator[](size_t i) { return bytes[i]; }
};

void WipeSecret(void* p, size_t n);

template <size_t N>
SecretBytes<N>::~SecretBytes() {
  WipeSecret(bytes, N);
}

}  // namespace cardcrypt

#endif
