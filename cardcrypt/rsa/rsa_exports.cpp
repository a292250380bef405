// The RSA exports. Each call runs on its own CPKI work object; the numbers it
// works with belong to the calling thread, so the exports may run on any
// number of threads at once.
#include "cardcrypt.h"
#include "own_work.h"
#include "rsa/pki.h"

using cardcrypt::CPKI;

CARDCRYPT_API void CARDCRYPT_CALL GenRSAKey(int bits, char* modulusOut, char* exponentInOut,
                                            char* privateExponentOut) {
  cardcrypt::WithOwn<CPKI>(
      [&](CPKI& pki) { pki.GenerateKey(bits, modulusOut, exponentInOut, privateExponentOut); });
}

CARDCRYPT_API void CARDCRYPT_CALL RSA_Encrypt(const char* modulusHex, const char* exponentHex,
                                              const char* dataHex, int reserved, char* resultOut) {
  cardcrypt::WithOwn<CPKI>(
      [&](CPKI& pki) { pki.PowModHex(modulusHex, exponentHex, dataHex, resultOut); });
}

CARDCRYPT_API void CARDCRYPT_CALL RSA_Decrypt(const char* modulusHex, const char* exponentHex,
                                              const char* dataHex, int reserved, char* resultOut) {
  cardcrypt::WithOwn<CPKI>(
      [&](CPKI& pki) { pki.PowModHex(modulusHex, exponentHex, dataHex, resultOut); });
}

CARDCRYPT_API void CARDCRYPT_CALL RSA_Sign(const char* modulusHex, const char* exponentHex,
                                           const unsigned char* data, int dataLength,
                                           char* resultOut) {
  cardcrypt::WithOwn<CPKI>(
      [&](CPKI& pki) { pki.SignBytes(modulusHex, exponentHex, data, dataLength, resultOut); });
}
