// The DES exports. Each call creates its own CDes work object, so the key
// slot and round keys belong to that call alone and the exports may run on
// any number of threads at once.
#include "cardcrypt.h"
#include "cardcrypt/des/block_modes.h"
#include "cardcrypt/des/des_engine.h"
#include "cardcrypt/export.h"

using cardcrypt::CDes;

CARDCRYPT_EXPORT void Des(char* out, const char* keyText, const char* dataText) {
  CDes des;
  cardcrypt::SingleBlock(des, &CDes::EncryptHexBlock, out, keyText, dataText);
}

CARDCRYPT_EXPORT void _Des(char* out, const char* keyText, const char* dataText) {
  CDes des;
  cardcrypt::SingleBlock(des, &CDes::DecryptHexBlock, out, keyText, dataText);
}

CARDCRYPT_EXPORT void Des3(char* out, const char* keyText, const char* dataText) {
  CDes des;
  cardcrypt::SingleBlock(des, &CDes::TripleEncryptHexBlock, out, keyText, dataText);
}

CARDCRYPT_EXPORT void _Des3(char* out, const char* keyText, const char* dataText) {
  CDes des;
  cardcrypt::SingleBlock(des, &CDes::TripleDecryptHexBlock, out, keyText, dataText);
}

CARDCRYPT_EXPORT void Des3_ECB(char* out, const char* keyText, const char* dataText, int length) {
  CDes des;
  cardcrypt::Des3Ecb(des, out, keyText, dataText, length);
}

CARDCRYPT_EXPORT void Des3_CBC(char* out, const char* keyText, const char* dataText, int length) {
  CDes des;
  cardcrypt::Des3Cbc(des, out, keyText, dataText, length);
}
