// The byte utilities. They keep no state, so unlike the cipher exports they
// need no work object: the framework pattern of creating one per call has no
// effect that a caller could see.
#include "cardcrypt.h"
#include "byte_utils.h"
#include "hex_text.h"
#include "platform/export.h"

CARDCRYPT_API void CARDCRYPT_CALL AscToBcd(unsigned char* out, const char* hexText, int length) {
  platform::Guarded([&] { cardcrypt::HexToBytes(out, hexText, length); });
}

CARDCRYPT_API void CARDCRYPT_CALL BcdToAsc(const unsigned char* bytes, char* out, int count) {
  platform::Guarded([&] { cardcrypt::BytesToHex(out, bytes, count); });
}

CARDCRYPT_API void CARDCRYPT_CALL data_xor_char(char* out, const char* hexText, int length) {
  platform::Guarded([&] { cardcrypt::XorHexBytes(out, hexText, length); });
}

CARDCRYPT_API void CARDCRYPT_CALL data_xor_unchar(unsigned char* out, const unsigned char* data,
                                                  int length) {
  platform::Guarded([&] { cardcrypt::XorRawBytes(out, data, length); });
}

CARDCRYPT_API void CARDCRYPT_CALL str_xor(char* inOut, const char* hexText, int length) {
  platform::Guarded([&] { cardcrypt::XorHexInPlace(inOut, hexText, length); });
}

CARDCRYPT_API void CARDCRYPT_CALL reverseData(char* inOut) {
  platform::Guarded([&] { cardcrypt::ReverseHexBytes(inOut); });
}
