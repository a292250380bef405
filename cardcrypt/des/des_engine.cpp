#include "des/des_engine.h"

#include <cstdint>
#include <cstring>

#include "hex_text.h"
#include "platform/byte_order.h"
#include "platform/secure_zero.h"

namespace cardcrypt {
namespace {

// FIPS 46-3 tables, as printed in the standard: entry j names the input bit
// (1 = most significant) that becomes output bit j + 1. The code below works
// on the byte-indexed forms built from them further down.

// Initial permutation IP and its inverse (FIPS 46-3, figures 1 and 2).
constexpr uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr uint8_t kFp[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                             38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                             36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                             34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Expansion E and permutation P of the cipher function f (FIPS 46-3, "The
// cipher function f").
constexpr uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                            12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                            22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Selection functions S1..S8 (FIPS 46-3, "Primitive functions"), row by row.
constexpr uint8_t kSbox[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Key schedule (FIPS 46-3, appendix 1): permuted choices 1 and 2 and the
// number of left shifts before each round.
constexpr uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint32_t kHalfKeyMask = 0x0FFFFFFF;

// The permutations above as byte-indexed tables, built at compile time:
// entry [i][v] holds the output bits that input byte i with value v sets, so
// a permutation costs one lookup per input byte instead of one test per
// output bit.
template <int kInBytes>
struct ByteTable {
  uint64_t entry[kInBytes][256];
};

template <int kInBytes, size_t kOutBits>
constexpr ByteTable<kInBytes> MakeByteTable(const uint8_t (&table)[kOutBits]) {
  ByteTable<kInBytes> t{};
  for (size_t j = 0; j < kOutBits; ++j) {
    const int source = table[j] - 1;  // 0 = most significant input bit
    const int byte = source / 8;
    const int shift = 7 - source % 8;
    for (int v = 0; v < 256; ++v) {
      if ((v >> shift) & 1) t.entry[byte][v] |= uint64_t{1} << (kOutBits - 1 - j);
    }
  }
  return t;
}

template <int kInBytes>
uint64_t Apply(const ByteTable<kInBytes>& t, uint64_t in) {
  uint64_t out = 0;
  for (int i = 0; i < kInBytes; ++i) out |= t.entry[i][(in >> (8 * (kInBytes - 1 - i))) & 0xFF];
  return out;
}

constexpr ByteTable<8> kPc1Table = MakeByteTable<8>(kPc1);
constexpr ByteTable<7> kPc2Table = MakeByteTable<7>(kPc2);

inline constexpr uint32_t Rotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

// The rounds keep each half R as the pair (R <<< 9) : (R <<< 5) in one
// 64-bit word, the two forms from which the cipher function reads its
// S-box windows (see CipherFunction). The pair is linear in R, so a round
// can XOR pairs and never rotate.
inline constexpr uint64_t Pair(uint32_t r) {
  return (static_cast<uint64_t>(Rotl(r, 9)) << 32) | Rotl(r, 5);
}
inline uint32_t Unpair(uint64_t p) { return Rotl(static_cast<uint32_t>(p), 27); }

// Each S-box followed by P, as a pair: entry [box][six input bits] is the
// pair of the box's four output bits already moved to where P puts them.
// Indexed by a whole byte whose low six bits are the box's input: the two
// bits above them belong to a neighbouring window and are ignored, which
// spares masking them off in every round.
struct SpTable {
  uint64_t entry[8][256];
};

constexpr SpTable MakeSpTable() {
  SpTable t{};
  for (int box = 0; box < 8; ++box) {
    for (int byte = 0; byte < 256; ++byte) {
      const int six = byte & 0x3F;
      const int row = ((six >> 4) & 2) | (six & 1);
      const int column = (six >> 1) & 0x0F;
      const uint32_t s = uint32_t{kSbox[box][row * 16 + column]} << (28 - 4 * box);
      uint32_t p = 0;
      for (int j = 0; j < 32; ++j) p |= ((s >> (32 - kP[j])) & 1) << (31 - j);
      t.entry[box][byte] = Pair(p);
    }
  }
  return t;
}

constexpr SpTable kSpTable = MakeSpTable();

uint32_t RotateHalfKey(uint32_t half, int count) {
  return ((half << count) | (half >> (28 - count))) & kHalfKeyMask;
}

// IP and FP without tables: IP moves bits as five exchanges of bit groups
// between the halves (each its own inverse), and FP, its inverse, makes the
// same exchanges in reverse order. The tables above stay the definition:
// both permutations move single bits, so checking every one of the 64 bits
// at compile time proves the exchanges right for every block.
struct Exchange {
  bool fromLeft;  // the shifted group comes from the left half
  int shift;
  uint32_t mask;
};
constexpr Exchange kIpExchanges[5] = {{true, 4, 0x0f0f0f0f},
                                      {true, 16, 0x0000ffff},
                                      {false, 2, 0x33333333},
                                      {false, 8, 0x00ff00ff},
                                      {true, 1, 0x55555555}};

constexpr void Swap(uint32_t& l, uint32_t& r, const Exchange& e) {
  uint32_t& a = e.fromLeft ? l : r;
  uint32_t& b = e.fromLeft ? r : l;
  const uint32_t t = ((a >> e.shift) ^ b) & e.mask;
  b ^= t;
  a ^= t << e.shift;
}

constexpr uint64_t InitialPermutation(uint64_t x) {
  uint32_t l = static_cast<uint32_t>(x >> 32), r = static_cast<uint32_t>(x);
  for (const Exchange& e : kIpExchanges) Swap(l, r, e);
  return (static_cast<uint64_t>(l) << 32) | r;
}

constexpr uint64_t FinalPermutation(uint64_t x) {
  uint32_t l = static_cast<uint32_t>(x >> 32), r = static_cast<uint32_t>(x);
  for (int i = 4; i >= 0; --i) Swap(l, r, kIpExchanges[i]);
  return (static_cast<uint64_t>(l) << 32) | r;
}

constexpr uint64_t ByTable(uint64_t x, const uint8_t (&table)[64]) {
  uint64_t out = 0;
  for (int j = 0; j < 64; ++j) out |= ((x >> (64 - table[j])) & 1) << (63 - j);
  return out;
}

constexpr bool ExchangesMatchTables() {
  for (int bit = 0; bit < 64; ++bit) {
    const uint64_t x = uint64_t{1} << bit;
    if (InitialPermutation(x) != ByTable(x, kIp) || FinalPermutation(x) != ByTable(x, kFp)) {
      return false;
    }
  }
  return true;
}
static_assert(ExchangesMatchTables(), "IP and FP exchanges follow FIPS 46-3");

// The cipher function f (FIPS 46-3): E, the round key, S-boxes, P. E gives
// box b the six bits of R from bit 4b to bit 4b + 5 (1 = most significant,
// bit 0 being bit 32): the low six bits of R rotated left by 4b + 5. So R
// rotated by 5 holds the windows of boxes 0, 6, 4, 2 in its bytes 0..3 and R
// rotated by 9 those of boxes 1, 7, 5, 3, six bits each and apart: the round
// key, laid out the same way (RoundKey), is XORed onto the pair of R in one
// instruction and no table is needed for E.
constexpr bool ExpansionIsSixBitWindows() {
  for (int box = 0; box < 8; ++box) {
    for (int i = 0; i < 6; ++i) {
      const int bit = (4 * box + i + 31) % 32 + 1;  // 4b + i, with 0 read as 32
      if (kE[6 * box + i] != bit) return false;
    }
  }
  return true;
}
static_assert(ExpansionIsSixBitWindows(), "E reads six-bit windows of R");

// The byte of each box's window in R <<< 5 (even boxes) or R <<< 9 (odd).
constexpr int kWindowByte[8] = {0, 0, 3, 3, 2, 2, 1, 1};

// Box b's window byte in the keyed pair (R <<< 9 ^ odd key) : (R <<< 5 ^
// even key).
inline uint64_t Lookup(int box, uint64_t keyed) {
  const int shift = 8 * kWindowByte[box] + (box % 2 == 0 ? 0 : 32);
  return kSpTable.entry[box][static_cast<uint8_t>(keyed >> shift)];
}

// The pair of f(R), from the pair of R XORed with the round key. The boxes'
// outputs have no bit in common, so they combine by XOR.
inline uint64_t CipherFunction(uint64_t keyed) {
  const uint64_t a = Lookup(0, keyed) ^ Lookup(1, keyed);
  const uint64_t b = Lookup(2, keyed) ^ Lookup(3, keyed);
  const uint64_t c = Lookup(4, keyed) ^ Lookup(5, keyed);
  const uint64_t d = Lookup(6, keyed) ^ Lookup(7, keyed);
  return (a ^ b) ^ (c ^ d);
}

inline uint64_t PairKey(const RoundKey& k) { return (static_cast<uint64_t>(k.odd) << 32) | k.even; }

// The halves travel as pairs. Each round's keyed input is formed as
// (L ^ next key) ^ f: the left half and the key are ready long before f,
// so the chain from one round's lookups to the next round's is f's XOR
// tree and one XOR more.
template <bool kDecrypt>
uint64_t SixteenRounds(uint64_t x, const RoundKey (&round_keys)[16]) {
  const auto key = [&round_keys](int round) {
    return PairKey(round_keys[kDecrypt ? 15 - round : round]);
  };
  uint64_t l = Pair(static_cast<uint32_t>(x >> 32));
  uint64_t r = Pair(static_cast<uint32_t>(x));
  uint64_t keyed = r ^ key(0);
#pragma GCC unroll 16
  for (int round = 0; round < 15; ++round) {
    const uint64_t next_key = key(round + 1);
    const uint64_t next_keyed = (l ^ next_key) ^ CipherFunction(keyed);
    l = r;
    r = next_keyed ^ next_key;
    keyed = next_keyed;
  }
  const uint64_t last = l ^ CipherFunction(keyed);
  // The halves leave the last round swapped back: the preoutput is R16 L16.
  return (static_cast<uint64_t>(Unpair(last)) << 32) | Unpair(r);
}

}  // namespace

void WipeSecret(void* p, size_t n) { platform::SecureZero(p, n); }

CDes::~CDes() {
  WipeSecret(key_slot_, sizeof key_slot_);
  WipeSecret(schedules_, sizeof schedules_);
}

void CDes::ComputeKeySchedule(const unsigned char key[kBlockBytes], Schedule* out) {
  const uint64_t cd = Apply(kPc1Table, platform::Load64Be(key));
  uint32_t c = static_cast<uint32_t>(cd >> 28) & kHalfKeyMask;
  uint32_t d = static_cast<uint32_t>(cd) & kHalfKeyMask;
  for (int round = 0; round < 16; ++round) {
    c = RotateHalfKey(c, kShifts[round]);
    d = RotateHalfKey(d, kShifts[round]);
    const uint64_t joined = (static_cast<uint64_t>(c) << 28) | d;
    const uint64_t k = Apply(kPc2Table, joined);
    RoundKey& rk = out->round_keys[round];
    rk = RoundKey{};
    for (int box = 0; box < 8; ++box) {
      const uint32_t chunk = static_cast<uint32_t>((k >> (42 - 6 * box)) & 0x3F);
      (box % 2 == 0 ? rk.even : rk.odd) |= chunk << (8 * kWindowByte[box]);
    }
  }
  std::memcpy(out->key, key, kBlockBytes);
  out->filled = true;
}

uint64_t CDes::Rounds(uint64_t x, bool decrypt) const {
  const auto& round_keys = schedules_[current_].round_keys;
  return decrypt ? SixteenRounds<true>(x, round_keys) : SixteenRounds<false>(x, round_keys);
}

void CDes::CryptBlock(const unsigned char in[kBlockBytes], unsigned char out[kBlockBytes],
                      bool decrypt) {
  const uint64_t preoutput = Rounds(InitialPermutation(platform::Load64Be(in)), decrypt);
  platform::Store64Be(out, FinalPermutation(preoutput));
}

void CDes::LoadKey(const unsigned char key[kBlockBytes]) {
  std::memcpy(key_slot_, key, kBlockBytes);
  // The comparison's timing may tell whether two keys of a call are equal;
  // DES's tables leak more than that already (see des_engine.h).
  for (int i = 0; i < 2; ++i) {
    if (schedules_[i].filled && std::memcmp(schedules_[i].key, key_slot_, kBlockBytes) == 0) {
      current_ = i;
      return;
    }
  }
  // The other schedule is the older one: triple DES alternates two keys.
  current_ = schedules_[current_].filled ? 1 - current_ : current_;
  ComputeKeySchedule(key_slot_, &schedules_[current_]);
}

void CDes::EncryptBlock(unsigned char block[kBlockBytes], const unsigned char key[kBlockBytes]) {
  LoadKey(key);
  CryptBlock(block, block, false);
}

void CDes::DecryptBlock(unsigned char block[kBlockBytes], const unsigned char key[kBlockBytes]) {
  LoadKey(key);
  CryptBlock(block, block, true);
}

// IP undoes FP, so between the three passes of triple DES both are left
// out; each pass still loads its own key, and the result is the same.
void CDes::TripleBlock(unsigned char block[kBlockBytes], const unsigned char key[kDoubleKeyBytes],
                       bool decrypt) {
  uint64_t x = InitialPermutation(platform::Load64Be(block));
  LoadKey(key);
  x = Rounds(x, decrypt);
  LoadKey(key + kBlockBytes);
  x = Rounds(x, !decrypt);
  LoadKey(key);
  x = Rounds(x, decrypt);
  platform::Store64Be(block, FinalPermutation(x));
}

void CDes::TripleEncryptBlock(unsigned char block[kBlockBytes],
                              const unsigned char key[kDoubleKeyBytes]) {
  TripleBlock(block, key, false);
}

void CDes::TripleDecryptBlock(unsigned char block[kBlockBytes],
                              const unsigned char key[kDoubleKeyBytes]) {
  TripleBlock(block, key, true);
}

void CDes::HexBlock(char* text, const char* keyText, HexOp op) {
  SecretBytes<2 * kBlockBytes> data;
  SecretBytes<kDoubleKeyBytes> key;
  HexToBytesBounded(data.data(), data.size(), text, TextLength(text));
  HexToBytesBounded(key.data(), key.size(), keyText, TextLength(keyText));
  switch (op) {
    case HexOp::kEncrypt:
      EncryptBlock(data.data(), key.data());
      break;
    case HexOp::kDecrypt:
      DecryptBlock(data.data(), key.data());
      break;
    case HexOp::kTripleEncrypt:
      TripleEncryptBlock(data.data(), key.data());
      break;
    case HexOp::kTripleDecrypt:
      TripleDecryptBlock(data.data(), key.data());
      break;
  }
  BytesToHex(text, data.data(), kBlockChars);
}

void CDes::EncryptHexBlock(char* text, const char* keyText) {
  HexBlock(text, keyText, HexOp::kEncrypt);
}

void CDes::DecryptHexBlock(char* text, const char* keyText) {
  HexBlock(text, keyText, HexOp::kDecrypt);
}

void CDes::TripleEncryptHexBlock(char* text, const char* keyText) {
  HexBlock(text, keyText, HexOp::kTripleEncrypt);
}

void CDes::TripleDecryptHexBlock(char* text, const char* keyText) {
  HexBlock(text, keyText, HexOp::kTripleDecrypt);
}

}  // namespace cardcrypt
