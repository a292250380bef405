#include "des/block_modes.h"

#include <algorithm>
#include <cstring>

#include "byte_utils.h"
#include "hex_text.h"

namespace cardcrypt {

namespace {

const unsigned char kPaddingBlock[kBlockBytes] = {0x80, 0, 0, 0, 0, 0, 0, 0};

void EncryptBlockWith(CDes& des, unsigned char* block, const unsigned char* key,
                      BlockCipher cipher) {
  if (cipher == BlockCipher::kTripleDes) {
    des.TripleEncryptBlock(block, key);
  } else {
    des.EncryptBlock(block, key);
  }
}

void XorBlock(unsigned char* chain, const unsigned char* block) {
  for (int i = 0; i < kBlockBytes; ++i) chain[i] ^= block[i];
}

}  // namespace

void EcbBlocks(CDes& des, unsigned char* blocks, int count, const unsigned char* key,
               BlockCipher cipher) {
  for (int b = 0; b < count; ++b) EncryptBlockWith(des, blocks + b * kBlockBytes, key, cipher);
}

void CbcChain(CDes& des, unsigned char* chain, const unsigned char* blocks, int count,
              const unsigned char* key, BlockCipher cipher, unsigned char* ciphertext) {
  for (int b = 0; b < count; ++b) {
    XorBlock(chain, blocks + b * kBlockBytes);
    EncryptBlockWith(des, chain, key, cipher);
    // Block b has been read by now, so an in-place |ciphertext| is safe.
    if (ciphertext != nullptr) std::memcpy(ciphertext + b * kBlockBytes, chain, kBlockBytes);
  }
}

int PadBlocks(unsigned char* area, int count, Padding padding) {
  std::memcpy(area + count, kPaddingBlock, kBlockBytes);
  return padding == Padding::kAlways ? (count + kBlockBytes) / kBlockBytes
                                     : (count + kBlockBytes - 1) / kBlockBytes;
}

void SingleBlock(CDes& des, HexBlockOp op, char* out, const char* keyText, const char* dataText) {
  char work[kWorkTextChars + 1] = {};
  if (dataText != nullptr) std::strncpy(work, dataText, kSingleBlockDataChars);
  (des.*op)(work, keyText);
  // The work text has at least 16 characters now: the result, followed by
  // data characters 17 to 32 when there were more than 16.
  std::memcpy(out, work, std::strlen(work));
  WipeSecret(work, sizeof work);
}

namespace {

struct ModeInput {
  SecretBytes<kDoubleKeyBytes> key;
  // n data bytes and the padding block behind them.
  SecretBytes<kModeDataBytes + kBlockBytes> blocks;
  int block_count = 0;
  bool double_key = false;
};

// The steps that Des3_ECB and Des3_CBC share: the key, the data bytes cut to
// |length| mod 256 and to the text's own byte count, and the padding.
void PrepareModeInput(ModeInput& in, const char* keyText, const char* dataText, int length) {
  const int key_chars = TextLength(keyText);
  in.double_key = key_chars == kDoubleKeyChars;
  HexToBytesBounded(in.key.data(), in.key.size(), keyText, key_chars);

  SecretBytes<kModeDataBytes> data;
  HexToBytesBounded(data.data(), data.size(), dataText, 2 * ByteCountMod256(length));
  // The byte count comes from the text itself, not from |length|.
  const int n = ByteCountMod256(TextLength(dataText) / 2);
  std::memcpy(in.blocks.data(), data.data(), n);
  in.block_count = PadBlocks(in.blocks.data(), n, Padding::kWhenNeeded);
}

}  // namespace

void Des3Ecb(CDes& des, char* out, const char* keyText, const char* dataText, int length) {
  ModeInput in;
  PrepareModeInput(in, keyText, dataText, length);
  EcbBlocks(des, in.blocks.data(), in.block_count, in.key.data(),
            in.double_key ? BlockCipher::kTripleDes : BlockCipher::kDes);
  BytesToHex(out, in.blocks.data(), in.block_count * kBlockChars);
}

void Des3Cbc(CDes& des, char* out, const char* keyText, const char* dataText, int length) {
  ModeInput in;
  PrepareModeInput(in, keyText, dataText, length);
  // No key-length test here, unlike ECB: a 16-character key is triple DES
  // with an all-zero K2.
  SecretBytes<kBlockBytes> chain;
  CbcChain(des, chain.data(), in.blocks.data(), in.block_count, in.key.data(),
           BlockCipher::kTripleDes, in.blocks.data());
  BytesToHex(out, in.blocks.data(), in.block_count * kBlockChars);
}

}  // namespace cardcrypt
