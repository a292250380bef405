// The byte utilities that cardcrypt exports beside its ciphers. They touch
// only their arguments and may run on any thread.
#ifndef CARDCRYPT_BYTE_UTILS_H
#define CARDCRYPT_BYTE_UTILS_H

namespace cardcrypt {

// Limits of the fixed work buffers; longer input is cut at them.
constexpr int kXorBytesMax = 255;    // data_xor_char: length mod 256
constexpr int kStrXorChars = 16;     // str_xor: two 8-byte operands
constexpr int kReverseChars = 4092;  // reverseData: a 2046-byte buffer

// The byte count that an export's |n| names: its value mod 256, 0 to 255.
inline int ByteCountMod256(int n) { return n & 0xFF; }

void XorHexBytes(char* out, const char* hexText, int length);
void XorRawBytes(unsigned char* out, const unsigned char* data, int length);
void XorHexInPlace(char* inOut, const char* hexText, int length);
void ReverseHexBytes(char* inOut);

}  // namespace cardcrypt

#endif
