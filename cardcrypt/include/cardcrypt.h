/* cardcrypt: smart-card cryptography as plain C functions.
 *
 * Single and two-key triple DES, the MACs and key derivations that card
 * terminals and personalisation tools compute, RSA, SHA-1, and a few hex and
 * XOR utilities. DES and its two-key triple form are legacy algorithms: a
 * single DES key falls to exhaustive search, and the table-driven engine here
 * may leak key material through timing or cache side channels. Use them only
 * where a card demands them.
 *
 * Conventions of every function below:
 *  - No function returns a value or reports an error; arguments are not
 *    validated.
 *  - Keys, data and initial values are hex text: two characters per byte,
 *    most significant nibble first, either case. An odd number of characters
 *    is read with an implied leading '0'. A space reads as '0'; any other
 *    character c reads as the low nibble of c, after adding 9 when bit 0x10
 *    of c is clear and c is not NUL (so 'G' and 'g' read as 0).
 *  - Results are written as upper-case hex text WITHOUT a terminator: pass a
 *    zeroed buffer when a terminated string is wanted. Every buffer belongs
 *    to the caller.
 *  - Each function works in fixed internal buffers whose sizes are the data
 *    limits stated below; longer input is cut at those sizes, and a byte
 *    count above a limit counts as the limit. Text arguments are read up to
 *    their terminator at most, never behind it (AscToBcd reads exactly the
 *    characters it is told to).
 *  - A double-length key is 32 characters: K1 = bytes 0-7, K2 = bytes 8-15.
 *    A single-length key is 16 characters. Triple DES is always the two-key
 *    EDE form: E(K1, D(K2, E(K1, x))).
 *  - Every function may run on any thread: no call shares state with another.
 *  - Three functions report a bad key length by writing one line,
 *    "caption: text", to standard error (SSSE_Mac, SSSE_Encry, VSDC_MAC).
 */
#ifndef CARDCRYPT_H
#define CARDCRYPT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Every function below is declared CARDCRYPT_API void CARDCRYPT_CALL.
 * CARDCRYPT_CALL is the calling convention: the C convention (__cdecl) on
 * every platform, 32-bit Windows included. Unlike the other sealkit
 * libraries, cardcrypt has never used __stdcall, and its callers declare its
 * functions without it. CARDCRYPT_API is the one switch between the
 * library's own build, which defines CARDCRYPT_BUILDING, and its callers,
 * which leave it undefined and on Windows import the functions. cardcrypt.dll
 * exports exactly the functions below, each under its plain name on both
 * architectures ("Des3_CBC", "_Des"), the name to give GetProcAddress. The
 * library's module-definition file is the one list of its exports, so its
 * own build marks none. Elsewhere the functions are visible in the shared
 * library whatever visibility the caller compiles with. */
#if defined(_WIN32)
#if defined(CARDCRYPT_BUILDING)
#define CARDCRYPT_API
#else
#define CARDCRYPT_API __declspec(dllimport)
#endif
#define CARDCRYPT_CALL __cdecl
#elif defined(__GNUC__)
#define CARDCRYPT_API __attribute__((visibility("default")))
#define CARDCRYPT_CALL
#else
#define CARDCRYPT_API
#define CARDCRYPT_CALL
#endif

/* ------------------------------------------------------------------------ */
/* Byte utilities                                                            */

/* AscToBcd converts the first |length| characters of |hexText| (no
 * terminator needed; NUL reads as 0) into (length + 1) / 2 bytes at |out|.
 * With length <= 0 it writes the single byte 0. */
CARDCRYPT_API void CARDCRYPT_CALL AscToBcd(unsigned char* out, const char* hexText, int length);

/* BcdToAsc writes |count| hex characters for the bytes at |bytes|: count / 2
 * bytes, and the high nibble of one more when count is odd. No terminator. */
CARDCRYPT_API void CARDCRYPT_CALL BcdToAsc(const unsigned char* bytes, char* out, int count);

/* data_xor_char writes to |out| 2 characters: the XOR of the first
 * (length mod 256) bytes of |hexText|, 00 for none. */
CARDCRYPT_API void CARDCRYPT_CALL data_xor_char(char* out, const char* hexText, int length);

/* data_xor_unchar sets out[0] to the XOR of data[0] .. data[length - 1];
 * 0 when length <= 0. */
CARDCRYPT_API void CARDCRYPT_CALL data_xor_unchar(unsigned char* out, const unsigned char* data,
                                                  int length);

/* str_xor replaces the first |length| characters (even, at most 16) of the
 * terminated hex text |inOut| by the hex text of their bytes XOR the bytes of
 * |hexText|. The first four bytes of |inOut| are zeroed first, so |inOut|
 * must hold at least four bytes; with length >= 4 the text ends where it
 * ended before. A length above 16 replaces only the first 16 characters. */
CARDCRYPT_API void CARDCRYPT_CALL str_xor(char* inOut, const char* hexText, int length);

/* reverseData reverses the byte order of the terminated hex text |inOut| (at
 * most 4092 characters) in place: 0A0B0C becomes 0C0B0A. The first four
 * bytes are zeroed first, so |inOut| must hold at least four bytes. Of a
 * longer text only the first 4092 characters are reversed. */
CARDCRYPT_API void CARDCRYPT_CALL reverseData(char* inOut);

/* ------------------------------------------------------------------------ */
/* DES and triple DES                                                        */

/* Des enciphers one block: |dataText| (16 characters; at most 32 are read,
 * and the block is the first 8 bytes of their conversion) under the first 8
 * bytes of |keyText|. |out| receives the 16 result characters, followed by
 * data characters 17 to 32 when |dataText| is longer than 16. */
CARDCRYPT_API void CARDCRYPT_CALL Des(char* out, const char* keyText, const char* dataText);

/* _Des deciphers one block; arguments as Des. */
CARDCRYPT_API void CARDCRYPT_CALL _Des(char* out, const char* keyText, const char* dataText);

/* Des3 enciphers one block with two-key triple DES; arguments as Des. A
 * 16-character |keyText| leaves K2 all zero. */
CARDCRYPT_API void CARDCRYPT_CALL Des3(char* out, const char* keyText, const char* dataText);

/* _Des3 deciphers one block with two-key triple DES; arguments as Des3. */
CARDCRYPT_API void CARDCRYPT_CALL _Des3(char* out, const char* keyText, const char* dataText);

/* Des3_ECB enciphers the bytes of |dataText| (n = (its length / 2) mod 256)
 * in ECB mode, padding a last partial block with 80 00 .. 00 (a whole
 * block gets no padding). |length| (taken mod 256) only bounds how many
 * bytes are read; bytes behind it are zero. A 32-character |keyText| gives
 * two-key triple DES, any other single DES under its first 8 bytes. |out|
 * receives 16 characters per block: at most 512. */
CARDCRYPT_API void CARDCRYPT_CALL Des3_ECB(char* out, const char* keyText, const char* dataText,
                                           int length);

/* Des3_CBC is Des3_ECB in CBC mode with a zero initial value, always with
 * two-key triple DES (a 16-character |keyText| leaves K2 all zero). */
CARDCRYPT_API void CARDCRYPT_CALL Des3_CBC(char* out, const char* keyText, const char* dataText,
                                           int length);

/* ------------------------------------------------------------------------ */
/* Card MACs, data encryption and key derivation                             */
/* |n| is a byte count, taken mod 256 except in CheckSums.                   */

/* MacTC8: ISO/IEC 9797-1 MAC algorithm 1, padding method 2, single DES under
 * the first 16 characters of |keyText|, over the first n bytes (n <= 50) of
 * |dataText|. |out| receives the first 4 MAC bytes: 8 characters. */
CARDCRYPT_API void CARDCRYPT_CALL MacTC8(char* out, const char* keyText, const char* dataText,
                                         int n);

/* MacTC16: ISO/IEC 9797-1 MAC algorithm 3 (the retail MAC), padding method 2,
 * over the first n bytes (n <= 128) of |dataText|, with |ivText| (16
 * characters) as the initial chain value and a double-length |keyText|.
 * |out| receives the first 4 MAC bytes: 8 characters. */
CARDCRYPT_API void CARDCRYPT_CALL MacTC16(char* out, const char* keyText, const char* dataText,
                                          const char* ivText, int n);

/* Mac16 is MacTC16 giving all 8 MAC bytes: 16 characters. */
CARDCRYPT_API void CARDCRYPT_CALL Mac16(char* out, const char* keyText, const char* dataText,
                                        const char* ivText, int n);

/* Common_MAC: the retail MAC over all bytes of |dataText| (even length, at
 * most 256 characters), padded with 80 00 .. 00 only when the byte count is
 * not a multiple of 8; the first 16 characters of |ivText| are the initial
 * chain value. |out| receives 16 characters. */
CARDCRYPT_API void CARDCRYPT_CALL Common_MAC(const char* dataText, const char* keyText,
                                             const char* ivText, char* out);

/* SSSE_Mac: MAC algorithm 1 with padding method 2 and single DES under a
 * session key: the first 4 bytes of |randomText| and 4 zero bytes,
 * enciphered under |keyText| (32 characters: triple DES; 16: DES). Over the
 * first n bytes (n <= 128) of |dataText|; |out| receives 8 characters. Its
 * first 4 bytes are zeroed first; with any other key length the function
 * reports "SSSE_MAC: 密钥长度错误" and leaves only those zero bytes. */
CARDCRYPT_API void CARDCRYPT_CALL SSSE_Mac(char* out, const char* keyText, const char* dataText,
                                           const char* randomText, int n);

/* CheckSums: CBC-MAC with two-key triple DES and a zero initial value over
 * the first |n| bytes (0 <= n <= 255, not reduced) of |dataText|, a last
 * partial block completed with zero bytes. |out| receives 16 characters. */
CARDCRYPT_API void CARDCRYPT_CALL CheckSums(const char* dataText, const char* keyText, char* out,
                                            int n);

/* VSDC_MAC: CBC-MAC with two-key triple DES and a zero initial value over the
 * hex text |dataText| (at most 992 characters) followed by the nibble 8 and
 * zero nibbles up to the next multiple of 16 characters (a whole extra
 * block when the length is already one). |keyText| must have at least 32
 * characters; otherwise the function reports
 * "cardcrypt: ICC Key length less 16 bytes" and leaves |out| untouched.
 * |out| receives 16 characters. */
CARDCRYPT_API void CARDCRYPT_CALL VSDC_MAC(const char* dataText, const char* keyText, char* out);

/* EncryTC16 enciphers the first n bytes (n <= 48) of |dataText| in ECB mode,
 * a last partial block padded with 80 00 .. 00; a 32-character |keyText|
 * gives two-key triple DES, any other single DES. |out| receives 16
 * characters per block. */
CARDCRYPT_API void CARDCRYPT_CALL EncryTC16(char* out, const char* keyText, const char* dataText,
                                            int n);

/* SSSE_Encry enciphers the first n bytes (n <= 48) of |dataText| in ECB mode
 * with single DES under the session key of SSSE_Mac, padding as EncryTC16.
 * With a key of neither 16 nor 32 characters it reports
 * "cardcrypt: 密钥长度错误" and uses the derivation block itself as the
 * session key. |out| receives 16 characters per block. */
CARDCRYPT_API void CARDCRYPT_CALL SSSE_Encry(char* out, const char* keyText, const char* dataText,
                                             const char* randomText, int n);

/* SessKey: with D the 8 bytes of |dataText| and |keyText| = KL || KR,
 * |out| receives 32 characters: 3DES(KL||KR, D) || 3DES(KR||KL, D). */
CARDCRYPT_API void CARDCRYPT_CALL SessKey(const char* dataText, const char* keyText, char* out);

/* Son01 derives a child key from |keyText| in one, two or three levels, one
 * per 16 characters of |derivationText| (16, 32 or 48 characters; any other
 * length gives one level). One level with data D: a 16-character key gives
 * DES(key, D), 16 characters; a 32-character key gives
 * 3DES(K, D) || 3DES(K, D XOR FF..FF), 32 characters. Each further level uses
 * the previous result as its key; after two or three levels |out| receives
 * 32 characters (16 result characters and 16 zero bytes for a 16-character
 * result). |out| must be zeroed and at least 33 bytes long. */
CARDCRYPT_API void CARDCRYPT_CALL Son01(char* out, const char* keyText, const char* derivationText);

/* ------------------------------------------------------------------------ */
/* RSA                                                                       */
/* Textbook RSA: no padding, no hashing, no CRT; each operation is one       */
/* modular exponentiation. The modulus may have at most 1530 bits (383 hex   */
/* digits): the product of two residues must fit the library's 3060-bit     */
/* numbers. Beyond 1530 bits the results are not defined, but nothing is    */
/* ever written outside a number or a buffer. Unlike the rest of            */
/* this header, the RSA results ARE terminated: a buffer needs as many bytes */
/* as the modulus has digits, plus one. A result has no leading zeros, and   */
/* the value zero is the empty text. With an odd modulus (every RSA         */
/* modulus) the exponentiation does the same products and reads the same    */
/* memory for every exponent whose value has a given byte length, so the    */
/* exponent's bits do not show in its timing; the hex conversions around    */
/* it, the even-modulus path and key generation are not constant-time, and  */
/* the key generator is RC4 keyed from the clock: keys made here are for     */
/* tests and legacy cards, not for protecting anything of value.            */

/* GenRSAKey makes a key pair of |bits| bits (10..1530 with e = 65537,
 * 12..1530 with e = 3; an odd value gives a modulus of bits - 1 bits). The
 * checks come in this order:
 * 1. |exponentInOut| must begin with "03" (e = 3) or "010001" (e = 65537);
 *    only those 2 or 6 characters are compared. Any other text writes the
 *    line "cardcrypt: Please set the RSA Public Key exponent(E) to '03' or
 *    '010001'" to standard error and nothing to the three buffers, whatever
 *    |bits| is.
 * 2. |bits| outside its range then writes nothing at all, and no message.
 *    Below 10 (12 for e = 3) no two distinct primes of bits / 2 bits with
 *    both top bits set exist whose p - 1 is prime to e.
 * Otherwise |modulusOut| receives n, |exponentInOut| e as "3" or "10001",
 * and |privateExponentOut| d, each terminated, with no leading zeros. n is
 * the product of two distinct primes of exactly k = bits / 2 bits, each
 * with its two top bits set, so n has exactly 2k bits and its text
 * ceil(2k / 4) digits, for every bits value in range: bits / 4 digits only
 * when bits is a multiple of 4 (256 for 1024; 1530 gives 383). d < n, so
 * |modulusOut| and |privateExponentOut| each need ceil(2k / 4) + 1 bytes;
 * |exponentInOut| keeps its size, "3" or "10001" and a terminator. (A prime
 * search that reaches 2^k starts again at a new random point, and a second
 * prime equal to the first is drawn again.) */
CARDCRYPT_API void CARDCRYPT_CALL GenRSAKey(int bits, char* modulusOut, char* exponentInOut,
                                            char* privateExponentOut);

/* RSA_Encrypt writes (data ^ exponent) mod modulus to |resultOut|. All three
 * are hex text read as bytes (an odd length with an implied leading '0').
 * The data may have up to 2050 hex digits, whatever the modulus: it is
 * reduced modulo the modulus as it is read, so a text longer than the
 * modulus still gives (data mod modulus) ^ exponent. The exponent may have
 * up to 2050 hex digits as well and counts whole, however many bits it has
 * (a private exponent of a 1530-bit key is 383 digits). Longer texts are
 * cut: each of the three keeps its first 2050 characters (counting the
 * implied leading '0' of an odd length). Nothing is written with a modulus
 * text of fewer than 10 characters, a modulus whose value is zero (such as
 * "0000000000": nothing reduces modulo zero), or an empty exponent. A
 * modulus of 1 gives zero, the empty text, for every exponent. |reserved|
 * is ignored. */
CARDCRYPT_API void CARDCRYPT_CALL RSA_Encrypt(const char* modulusHex, const char* exponentHex,
                                              const char* dataHex, int reserved, char* resultOut);

/* RSA_Decrypt is RSA_Encrypt, for use with the private exponent. */
CARDCRYPT_API void CARDCRYPT_CALL RSA_Decrypt(const char* modulusHex, const char* exponentHex,
                                              const char* dataHex, int reserved, char* resultOut);

/* RSA_Sign writes (m ^ exponent) mod modulus to |resultOut|, m being the
 * |dataLength| bytes at |data| read big-endian; dataLength is taken as a
 * 16-bit signed count, so 0 or a negative value reads m = 0, and up to 32767
 * bytes count whole (m is reduced modulo the modulus as it is read). Modulus and
 * exponent are hex digits read from the end of the text, any other
 * character skipped; of each, the last 765 digits count (more than any key
 * of 1530 bits needs). The checks of RSA_Encrypt apply: a modulus text of
 * fewer than 10 characters, or with no non-zero hex digit, writes nothing. */
CARDCRYPT_API void CARDCRYPT_CALL RSA_Sign(const char* modulusHex, const char* exponentHex,
                                           const unsigned char* data, int dataLength,
                                           char* resultOut);

/* ------------------------------------------------------------------------ */
/* SHA-1 (FIPS 180-1)                                                        */
/* SHA-1 is broken for collision resistance; it is offered for card          */
/* protocols that still require it. Each function may run on any thread.    */
/* libcrypto has a function named SHA1 as well, with another signature: a    */
/* program that links both must list libcardcrypt first (or look SHA1 up    */
/* with dlsym) to reach this one.                                            */

/* SHA1 hashes the bytes of the hex text |hexText|: (its length / 2) bytes,
 * of any length (an odd text's conversion has an implied leading '0', and
 * its last byte is not hashed). |out| receives 40 characters, no
 * terminator. */
CARDCRYPT_API void CARDCRYPT_CALL SHA1(const char* hexText, char* out);

/* SHA1_byte hashes the characters of the string |text| as they are, of any
 * length. |out| receives the 20 digest bytes. */
CARDCRYPT_API void CARDCRYPT_CALL SHA1_byte(const char* text, unsigned char* out);

/* SHA1_Algo is SHA1 computed by a second, independent implementation; its
 * result equals SHA1's for every text. */
CARDCRYPT_API void CARDCRYPT_CALL SHA1_Algo(const char* hexText, char* out);

#ifdef __cplusplus
}
#endif

#endif
