// The DES exports. Each call creates its own CDes work object, so the key
// slot and round keys belong to that call alone and the exports may run on
// any number of threads at once.
#include "cardcrypt.h"
#include "des/block_modes.h"
#include "des/des_engine.h"
#include "own_work.h"

using cardcrypt::CDes;

CARDCRYPT_API void CARDCRYPT_CALL Des(char* out, const char* keyText, const char* dataText) {
  cardcrypt::WithOwn<CDes>([&](CDes& des) {
    cardcrypt::SingleBlock(des, &CDes::EncryptHexBlock, out, keyText, dataText);
  });
}

CARDCRYPT_API void CARDCRYPT_CALL _Des(char* out, const char* keyText, const char* dataText) {
  cardcrypt::WithOwn<CDes>([&](CDes& des) {
    cardcrypt::SingleBlock(des, &CDes::DecryptHexBlock, out, keyText, dataText);
  });
}

CARDCRYPT_API void CARDCRYPT_CALL Des3(char* out, const char* keyText, const char* dataText) {
  cardcrypt::WithOwn<CDes>([&](CDes& des) {
    cardcrypt::SingleBlock(des, &CDes::TripleEncryptHexBlock, out, keyText, dataText);
  });
}

CARDCRYPT_API void CARDCRYPT_CALL _Des3(char* out, const char* keyText, const char* dataText) {
  cardcrypt::WithOwn<CDes>([&](CDes& des) {
    cardcrypt::SingleBlock(des, &CDes::TripleDecryptHexBlock, out, keyText, dataText);
  });
}

CARDCRYPT_API void CARDCRYPT_CALL Des3_ECB(char* out, const char* keyText, const char* dataText,
                                           int length) {
  cardcrypt::WithOwn<CDes>(
      [&](CDes& des) { cardcrypt::Des3Ecb(des, out, keyText, dataText, length); });
}

CARDCRYPT_API void CARDCRYPT_CALL Des3_CBC(char* out, const char* keyText, const char* dataText,
                                           int length) {
  cardcrypt::WithOwn<CDes>(
      [&](CDes& des) { cardcrypt::Des3Cbc(des, out, keyText, dataText, length); });
}
