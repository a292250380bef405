#include "cardcrypt/des/block_modes.h"

#include <algorithm>
#include <cstring>

#include "cardcrypt/byte_utils.h"
#include "cardcrypt/hex_text.h"

namespace cardcrypt {

const unsigned char kPaddingBlock[kBlockBytes] = {0x80, 0, 0, 0, 0, 0, 0, 0};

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
  for (int b = 0; b < in.block_count; ++b) {
    unsigned char* block = in.blocks.data() + b * kBlockBytes;
    if (in.double_key) {
      des.TripleEncryptBlock(block, in.key.data());
    } else {
      des.EncryptBlock(block, in.key.data());
    }
  }
  BytesToHex(out, in.blocks.data(), in.block_count * kBlockChars);
}

void Des3Cbc(CDes& des, char* out, const char* keyText, const char* dataText, int length) {
  ModeInput in;
  PrepareModeInput(in, keyText, dataText, length);
  // No key-length test here, unlike ECB: a 16-character key is triple DES
  // with an all-zero K2.
  SecretBytes<kBlockBytes> chain;
  for (int b = 0; b < in.block_count; ++b) {
    unsigned char* block = in.blocks.data() + b * kBlockBytes;
    for (int i = 0; i < kBlockBytes; ++i) chain[i] ^= block[i];
    des.TripleEncryptBlock(chain.data(), in.key.data());
    std::memcpy(block, chain.data(), kBlockBytes);
  }
  BytesToHex(out, in.blocks.data(), in.block_count * kBlockChars);
}

}  // namespace cardcrypt
