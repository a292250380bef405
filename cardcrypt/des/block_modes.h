// The DES exports' operations: single blocks on hex text, and two-key triple
// DES over up to 255 bytes in ECB and CBC mode. Each runs on the caller's
// CDes work object.
#ifndef CARDCRYPT_DES_BLOCK_MODES_H
#define CARDCRYPT_DES_BLOCK_MODES_H

#include "des/des_engine.h"

namespace cardcrypt {

// Limits of the fixed work buffers; longer input is cut at them.
constexpr int kSingleBlockDataChars = 32;  // Des, _Des, Des3, _Des3
constexpr int kWorkTextChars = 100;        // their work string
constexpr int kModeDataBytes = 256;        // Des3_ECB, Des3_CBC: n mod 256

using HexBlockOp = void (CDes::*)(char* text, const char* keyText);

// Des, _Des, Des3 and _Des3: |op| on a work copy of at most 32 characters of
// |dataText|; |out| receives the work text up to its terminator.
void SingleBlock(CDes& des, HexBlockOp op, char* out, const char* keyText, const char* dataText);

void Des3Ecb(CDes& des, char* out, const char* keyText, const char* dataText, int length);
void Des3Cbc(CDes& des, char* out, const char* keyText, const char* dataText, int length);

// Up to |capacity| - 8 data bytes in the zeroed |area| followed by the
// block-wide 80 00 .. 00 at |count| (ISO/IEC 9797-1 padding method 2); the
// blocks that cover them: |count| / 8 rounded up ("when needed"), or
// (|count| + 8) / 8 ("always").
enum class Padding { kWhenNeeded, kAlways };
int PadBlocks(unsigned char* area, int count, Padding padding);

// The block cipher of a mode: single DES under an 8-byte key, or two-key
// triple DES under K1 || K2. Either way each block loads its own key
// schedule, as every CDes block operation does.
enum class BlockCipher { kDes, kTripleDes };

// ECB: each of the |count| blocks at |blocks| enciphered in place.
void EcbBlocks(CDes& des, unsigned char* blocks, int count, const unsigned char* key,
               BlockCipher cipher);

// CBC: chain := E(key, chain XOR block) over the |count| blocks at |blocks|,
// starting from the IV in |chain|. The MACs want only the last chain value;
// CBC encryption also passes |ciphertext|, which receives every chain value
// and may be |blocks| itself.
void CbcChain(CDes& des, unsigned char* chain, const unsigned char* blocks, int count,
              const unsigned char* key, BlockCipher cipher, unsigned char* ciphertext = nullptr);

}  // namespace cardcrypt

#endif
