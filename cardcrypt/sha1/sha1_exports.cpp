// The SHA-1 exports, each on its own CPKI work object. They touch only their
// arguments and stack work areas and may run on any thread.
#include "cardcrypt.h"
#include "own_work.h"
#include "rsa/pki.h"

using cardcrypt::CPKI;

CARDCRYPT_API void CARDCRYPT_CALL SHA1(const char* hexText, char* out) {
  cardcrypt::WithOwn<CPKI>([&](CPKI& pki) { pki.Sha1(hexText, out); });
}

CARDCRYPT_API void CARDCRYPT_CALL SHA1_byte(const char* text, unsigned char* out) {
  cardcrypt::WithOwn<CPKI>([&](CPKI& pki) { pki.Sha1Byte(text, out); });
}

CARDCRYPT_API void CARDCRYPT_CALL SHA1_Algo(const char* hexText, char* out) {
  cardcrypt::WithOwn<CPKI>([&](CPKI& pki) { pki.Sha1Algo(hexText, out); });
}
