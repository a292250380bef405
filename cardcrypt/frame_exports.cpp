// The byte utilities. They keep no state, so unlike the cipher exports they
// need no work object: the framework pattern of creating one per call has no
// effect that a caller could see.
#include "cardcrypt.h"
#include "cardcrypt/byte_utils.h"
#include "cardcrypt/hex_text.h"

CARDCRYPT_API void CARDCRYPT_CALL AscToBcd(unsigned char* out, const char* hexText, int length) {
  cardcrypt::HexToBytes(out, hexText, length);
}

CARDCRYPT_API void CARDCRYPT_CALL BcdToAsc(const unsigned char* bytes, char* out, int count) {
  cardcrypt::BytesToHex(out, bytes, count);
}

CARDCRYPT_API void CARDCRYPT_CALL data_xor_char(char* out, const char* hexText, int length) {
  cardcrypt::XorHexBytes(out, hexText, length);
}

CARDCRYPT_API void CARDCRYPT_CALL data_xor_unchar(unsigned char* out, const unsigned char* data,
                                                  int length) {
  cardcrypt::XorRawBytes(out, data, length);
}

CARDCRYPT_API void CARDCRYPT_CALL str_xor(char* inOut, const char* hexText, int length) {
  cardcrypt::XorHexInPlace(inOut, hexText, length);
}

CARDCRYPT_API void CARDCRYPT_CALL reverseData(char* inOut) { cardcrypt::ReverseHexBytes(inOut); }
