// Hex text: the form in which keys, data and results cross cardcrypt's
// interface. Two characters per byte, most significant nibble first,
// right-aligned (an odd length has an implied leading '0').
#ifndef CARDCRYPT_HEX_TEXT_H
#define CARDCRYPT_HEX_TEXT_H

#include <cstddef>

namespace cardcrypt {

// Converts exactly |length| characters of |text| (no terminator needed; a NUL
// reads as nibble 0) into (length + 1) / 2 bytes at |out|. out[0] is set to 0
// first, so length <= 0 writes that single byte. Characters are not checked:
// a space reads as 0; any other character c reads as the low nibble of c,
// after adding 9 (mod 256) when bit 0x10 of c is clear and c is not 0. That
// maps 0-9, A-F and a-f as expected, and 'G' or 'g' to 0.
void HexToBytes(unsigned char* out, const char* text, int length);

// Writes exactly |count| upper-case hex characters for the nibbles of |bytes|
// (count / 2 bytes and the high nibble of one more when count is odd) and no
// terminator.
void BytesToHex(char* out, const unsigned char* bytes, int count);

// HexToBytes for a terminated |text| into a buffer of |capacity| bytes: the
// characters at and behind the terminator read as nibble 0 instead of being
// read at all, and bytes that would land at or past |capacity| are dropped.
// Within those bounds the bytes are exactly those of HexToBytes, including the
// alignment that the full |length| gives.
void HexToBytesBounded(unsigned char* out, size_t capacity, const char* text, int length);

// strlen of a terminated |text|, or 0 for a null pointer.
int TextLength(const char* text);

}  // namespace cardcrypt

#endif
