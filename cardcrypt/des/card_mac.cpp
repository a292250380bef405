/*
 * Card-side MACs, encryption and key derivations on hex text, each running on the caller's CDes.
 * Every export converts its hex key, data and IV into SecretBytes buffers, pads the data with
 * PadBlocks, and runs a DES or triple-DES chain from block_modes (CbcChain, EcbBlocks, or the
 * retail chain here). The result is written back as hex into out. The SSSE exports first derive a
 * session key from the master key and the card's random number. Son01 chains up to three
 * DeriveSubKey levels, each level's result keying the next, and key-length failures show a message
 * box instead of returning an error.
 */
#include "des/card_mac.h"

#include <algorithm>
#include <cstring>

#include "byte_utils.h"
#include "des/block_modes.h"
#include "hex_text.h"
#include "platform/message_box.h"

namespace cardcrypt {

const char kKeyLengthWrongText[] = "密钥长度错误";
const char kSsseMacCaption[] = "SSSE_MAC";
const char kIccKeyShortText[] = "ICC Key length less 16 bytes";

namespace {

// Each Son01 level reads 16 characters of derivation text; a 32-character key makes a 32-character
// level result.
constexpr int kSonLevelChars = 16;
constexpr int kSonResultChars = 32;
// VSDC_MAC's padding, applied to the text: the nibble 8, then zero nibbles.
constexpr char kVsdcPadding[] = "800000000000000000000000000000000";
// Only these 32 characters are copied, the 8 and 31 zeros, so the work buffer's own zeroing ends
// the string.
constexpr int kVsdcPaddingChars = 32;

using Key = SecretBytes<kDoubleKeyBytes>;
using Block = SecretBytes<kBlockBytes>;

// Converts the whole text, cut at capacity bytes by HexToBytesBounded.
void ConvertText(unsigned char* out, size_t capacity, const char* text) {
  HexToBytesBounded(out, capacity, text, TextLength(text));
}

// The CBC chain under K1, then the retail MAC's closing D(K2), E(K1)
// (ISO/IEC 9797-1 MAC algorithm 3).
void RetailChain(CDes& des, unsigned char* chain, const unsigned char* blocks, int count,
                 const unsigned char* key) {
  // Only K1, the first 8 key bytes, runs the chain; the IV comes from the caller's chain.
  CbcChain(des, chain, blocks, count, key, BlockCipher::kDes);
  des.DecryptBlock(chain, key + kBlockBytes);
  des.EncryptBlock(chain, key);
}

// The SSSE session key: the first 4 bytes of the card's random number and 4
// zero bytes, enciphered under the master key. Returns false, with the bare
// derivation block in |session|, for a key of neither 16 nor 32 characters.
bool SsseSessionKey(CDes& des, unsigned char* session, const char* keyText,
                    const char* randomText) {
  // The length is taken from the text itself: 32 characters select two-key triple DES, 16 select
  // single DES under K1.
  const int key_chars = TextLength(keyText);
  Key key;
  ConvertText(key.data(), key.size(), keyText);
  Block random;
  ConvertText(random.data(), random.size(), randomText);
  std::memset(session, 0, kBlockBytes);
  // With random 1122334455667788 the block is 11223344 followed by four zero bytes.
  std::memcpy(session, random.data(), 4);
  if (key_chars == kDoubleKeyChars) {
    des.TripleEncryptBlock(session, key.data());
  } else if (key_chars == kBlockChars) {
    des.EncryptBlock(session, key.data());
  } else {
    return false;
  }
  return true;
}

// One level of Son01: D is the first 16 characters of |dataText|. A
// 32-character key gives 3DES(D) || 3DES(D XOR FF..FF), 32 characters; any
// other key DES under its first 8 bytes, 16 characters.
void DeriveSubKey(CDes& des, char* out, const char* keyText, const char* dataText) {
  Key key;
  const int key_chars = TextLength(keyText);
  ConvertText(key.data(), key.size(), keyText);
  SecretBytes<2 * kBlockBytes> halves;
  // Only the first half is filled here; the second is derived from it on the triple-DES path
  // alone.
  HexToBytesBounded(halves.data(), kBlockBytes, dataText, kSonLevelChars);
  if (key_chars == kDoubleKeyChars) {
    // D = 0011223344556677 gives the complement FFEEDDCCBBAA9988.
    for (int i = 0; i < kBlockBytes; ++i) halves[kBlockBytes + i] = halves[i] ^ 0xFF;
    des.TripleEncryptBlock(halves.data(), key.data());
    des.TripleEncryptBlock(halves.data() + kBlockBytes, key.data());
    BytesToHex(out, halves.data(), 2 * kBlockChars);
  } else {
    des.EncryptBlock(halves.data(), key.data());
    BytesToHex(out, halves.data(), kBlockChars);
  }
}

}  // namespace

void MacTc8(CDes& des, char* out, const char* keyText, const char* dataText, int n) {
  Key key;
  // Only the first 8 key bytes are read, so MAC_TC8 is single DES whatever the key's length.
  HexToBytesBounded(key.data(), kBlockBytes, keyText, kBlockChars);
  SecretBytes<kMacTc8DataBytes + kBlockBytes> area;
  HexToBytesBounded(area.data(), kMacTc8DataBytes, dataText, 2 * ByteCountMod256(n));
  const int count = std::min(ByteCountMod256(n), kMacTc8DataBytes);
  // Padding is always added: n 5 gives (5+8)/8 = 1 block, and n 8 gives 2 blocks, the second all
  // padding.
  const int blocks = PadBlocks(area.data(), count, Padding::kAlways);
  Block chain;
  CbcChain(des, chain.data(), area.data(), blocks, key.data(), BlockCipher::kDes);
  // 8 characters, so only the first four bytes of the chain come out.
  BytesToHex(out, chain.data(), 8);
}

void RetailMac(CDes& des, char* out, int out_bytes, const char* keyText, const char* dataText,
               const char* ivText, int n) {
  // |out| is only written: its old contents never reach the MAC, and reading
  // them as hex text could run off an unterminated buffer.
  Key key;
  ConvertText(key.data(), key.size(), keyText);
  SecretBytes<kRetailMacDataBytes + kBlockBytes> area;
  ConvertText(area.data(), kRetailMacDataBytes, dataText);
  Block chain;
  ConvertText(chain.data(), chain.size(), ivText);
  // The byte count comes from n mod 256, not from the text: n 260 MACs 4 bytes.
  const int count = std::min(ByteCountMod256(n), kRetailMacDataBytes);
  const int blocks = PadBlocks(area.data(), count, Padding::kAlways);
  RetailChain(des, chain.data(), area.data(), blocks, key.data());
  // out_bytes chooses how many leading MAC bytes come out, two hex characters each.
  BytesToHex(out, chain.data(), 2 * out_bytes);
}

void CommonMac(CDes& des, const char* dataText, const char* keyText, const char* ivText,
               char* out) {
  Key key;
  ConvertText(key.data(), key.size(), keyText);
  SecretBytes<kRetailMacDataBytes + kBlockBytes> area;
  const int chars = TextLength(dataText);
  HexToBytesBounded(area.data(), kRetailMacDataBytes, dataText, chars);
  Block chain;
  // Only the first 16 characters of the IV are read.
  HexToBytesBounded(chain.data(), chain.size(), ivText, kBlockChars);
  // The length comes from the data text alone: 20 characters give 10 bytes, padded to (10+7)/8 = 2
  // blocks, while 16 characters give one block and no padding.
  const int count = std::min(chars / 2, kRetailMacDataBytes);
  const int blocks = PadBlocks(area.data(), count, Padding::kWhenNeeded);
  RetailChain(des, chain.data(), area.data(), blocks, key.data());
  BytesToHex(out, chain.data(), kBlockChars);
}

void SsseMac(CDes& des, char* out, const char* keyText, const char* dataText,
             const char* randomText, int n) {
  // Cleared first so that a key-length failure leaves out as empty text.
  std::memset(out, 0, 4);
  SecretBytes<kRetailMacDataBytes + kBlockBytes> area;
  ConvertText(area.data(), kRetailMacDataBytes, dataText);
  Block session;
  if (!SsseSessionKey(des, session.data(), keyText, randomText)) {
    platform::ShowMessageBox(kKeyLengthWrongText, kSsseMacCaption);
    return;
  }
  const int count = std::min(ByteCountMod256(n), kRetailMacDataBytes);
  const int blocks = PadBlocks(area.data(), count, Padding::kAlways);
  Block chain;
  // Plain CBC with single DES under the session key, without RetailMac's closing D(K2), E(K1).
  CbcChain(des, chain.data(), area.data(), blocks, session.data(), BlockCipher::kDes);
  BytesToHex(out, chain.data(), 8);
}

void CheckSums(CDes& des, const char* dataText, const char* keyText, char* out, int n) {
  // n is not reduced mod 256 here; a count outside 0..255 is cut to it.
  const int count = std::clamp(n, 0, kCheckSumsDataBytes);
  // Rounded up to whole blocks, the bytes behind the data staying zero.
  SecretBytes<kCheckSumsDataBytes + 1> area;
  HexToBytesBounded(area.data(), kCheckSumsDataBytes, dataText, 2 * count);
  Key key;
  ConvertText(key.data(), key.size(), keyText);
  Block chain;
  // No padding block is added here: 9 bytes give (9+7)/8 = 2 blocks.
  const int blocks = (count + kBlockBytes - 1) / kBlockBytes;
  CbcChain(des, chain.data(), area.data(), blocks, key.data(), BlockCipher::kTripleDes);
  BytesToHex(out, chain.data(), kBlockChars);
}

void VsdcMac(CDes& des, const char* dataText, const char* keyText, char* out) {
  // Only a minimum is checked; K1 and K2 come from characters 1 to 16 and 17 to 32, so any further
  // key characters are ignored.
  if (TextLength(keyText) < kDoubleKeyChars) {
    platform::ShowMessageBox(kIccKeyShortText, kLibraryCaption);
    return;
  }
  const int chars = std::min(TextLength(dataText), kVsdcDataChars);
  char work[kVsdcDataChars + kVsdcPaddingChars + 1] = {};
  if (chars > 0) std::memcpy(work, dataText, chars);
  std::memcpy(work + chars, kVsdcPadding, kVsdcPaddingChars);

  char k1[kBlockChars + 1] = {};
  char k2[kBlockChars + 1] = {};
  std::memcpy(k1, keyText, kBlockChars);
  std::memcpy(k2, keyText + kBlockChars, kBlockChars);
  char chain[kBlockChars + 1] = "0000000000000000";
  // One piece more than the whole data blocks, which always covers the 8: 20 characters give 2
  // pieces with the 8 at character 20; 32 characters give 3, the last being 8 and fifteen zeros.
  const int pieces = (chars + kBlockChars) / kBlockChars;
  // Every piece runs E(K1), D(K2), E(K1) on hex text, so each block is fully triple-enciphered
  // rather than only the last.
  for (int p = 0; p < pieces; ++p) {
    // XorHexInPlace cuts off the old chain text and writes the XOR back as 16 characters.
    XorHexInPlace(chain, work + p * kBlockChars, kBlockChars);
    des.EncryptHexBlock(chain, k1);
    des.DecryptHexBlock(chain, k2);
    des.EncryptHexBlock(chain, k1);
  }
  // 16 characters, with no terminator written into out.
  std::memcpy(out, chain, kBlockChars);
  WipeSecret(k1, sizeof k1);
  WipeSecret(k2, sizeof k2);
  WipeSecret(chain, sizeof chain);
}

namespace {

void CardEncrypt(CDes& des, char* out, unsigned char* area, int n, const unsigned char* key,
                 bool triple) {
  // With padding only when needed, 16 bytes give 2 blocks and no padding, while 17 give 3.
  const int count = std::min(ByteCountMod256(n), kCardEncryptResultBytes);
  const int blocks = PadBlocks(area, count, Padding::kWhenNeeded);
  EcbBlocks(des, area, blocks, key, triple ? BlockCipher::kTripleDes : BlockCipher::kDes);
  BytesToHex(out, area, blocks * kBlockChars);
}

}  // namespace

void EncryTc16(CDes& des, char* out, const char* keyText, const char* dataText, int n) {
  Key key;
  // Triple DES only for exactly 32 key characters; any other length uses single DES under the
  // first 8 bytes.
  const bool triple = TextLength(keyText) == kDoubleKeyChars;
  ConvertText(key.data(), key.size(), keyText);
  SecretBytes<kCardEncryptDataBytes + kBlockBytes> area;
  HexToBytesBounded(area.data(), kCardEncryptDataBytes, dataText, 2 * ByteCountMod256(n));
  CardEncrypt(des, out, area.data(), n, key.data(), triple);
}

void SsseEncry(CDes& des, char* out, const char* keyText, const char* dataText,
               const char* randomText, int n) {
  SecretBytes<kCardEncryptDataBytes + kBlockBytes> area;
  HexToBytesBounded(area.data(), kCardEncryptDataBytes, dataText, 2 * ByteCountMod256(n));
  Block session;
  if (!SsseSessionKey(des, session.data(), keyText, randomText)) {
    // Unlike SSSE_Mac this one carries on, under the bare derivation block.
    platform::ShowMessageBox(kKeyLengthWrongText, kLibraryCaption);
  }
  // Always single DES, since the session key is one 8-byte block whatever the master key's length.
  CardEncrypt(des, out, area.data(), n, session.data(), false);
}

void SessKey(CDes& des, const char* dataText, const char* keyText, char* out) {
  SecretBytes<2 * kBlockBytes> halves;
  ConvertText(halves.data(), kBlockBytes, dataText);
  // The 8 data bytes are duplicated so that both halves encipher the same block.
  std::memcpy(halves.data() + kBlockBytes, halves.data(), kBlockBytes);
  Key key;
  ConvertText(key.data(), key.size(), keyText);
  Key swapped;
  std::memcpy(swapped.data(), key.data() + kBlockBytes, kBlockBytes);
  std::memcpy(swapped.data() + kBlockBytes, key.data(), kBlockBytes);
  des.TripleEncryptBlock(halves.data(), key.data());
  // The right half runs under K2 || K1, the left under K1 || K2, giving 32 characters in all.
  des.TripleEncryptBlock(halves.data() + kBlockBytes, swapped.data());
  BytesToHex(out, halves.data(), 2 * kBlockChars);
}

void Son01(CDes& des, char* out, const char* keyText, const char* derivationText) {
  // Only 32 or 48 characters add levels; any other length, 16 included, keeps the one-level
  // result.
  const int levels_chars = TextLength(derivationText);
  // Each level's key is held here rather than read back from |out|, which the
  // caller zeroes; the result is the same without trusting that it did.
  char level1[kSonResultChars + 1] = {};
  DeriveSubKey(des, level1, keyText, derivationText);
  // Level 1's text goes out without its terminator: 16 or 32 characters, by key length.
  std::memcpy(out, level1, std::strlen(level1));
  if (levels_chars == 2 * kSonLevelChars) {
    char level2[kWorkTextChars + 1] = {};
    // Level 1's result keys level 2, so its length, 32 characters only from a 32-character master
    // key, decides triple or single DES at the next level.
    DeriveSubKey(des, level2, level1, derivationText + kSonLevelChars);
    std::memset(out, 0, 4);
    // Exactly 32 characters are copied even when the level produced 16, the rest coming from
    // level2's zeroed buffer.
    std::memcpy(out, level2, kSonResultChars);
    WipeSecret(level2, sizeof level2);
  } else if (levels_chars == 3 * kSonLevelChars) {
    char level2[kWorkTextChars + 1] = {};
    char level3[kWorkTextChars + 1] = {};
    DeriveSubKey(des, level2, level1, derivationText + kSonLevelChars);
    DeriveSubKey(des, level3, level2, derivationText + 2 * kSonLevelChars);
    std::memcpy(out, level3, kSonResultChars);
    WipeSecret(level2, sizeof level2);
    WipeSecret(level3, sizeof level3);
  }
  // Every level's buffer is wiped before return, level 1 last.
  WipeSecret(level1, sizeof level1);
}

}  // namespace cardcrypt
