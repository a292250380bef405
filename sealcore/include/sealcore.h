/* sealcore: signature samples, their codecs and digests.
 *
 * A signature sample (a ".sign" file) holds one signer's sign info: user name,
 * password, seal image, certificate and certificate type. Inside, it is an XML
 * document, compressed as one zlib stream and enciphered with SM4 under a
 * fixed key built into the library. The library never touches the file
 * system for samples: callers read and write the files themselves.
 *
 * Conventions of every function below:
 *  - Every buffer belongs to the caller; the library allocates nothing that
 *    outlives a call.
 *  - Integers are 32-bit; "in/out" lengths work as in zlib: on entry the size
 *    of the caller's buffer, on exit the number of bytes written.
 *  - Every function may be called from any thread at any time. No function
 *    keeps state between calls.
 *
 * The SM4 and SM3 code in this library uses table lookups indexed by secret
 * data and may therefore leak key or message bits through cache timing to an
 * attacker who shares the machine.
 */
#ifndef SEALCORE_H
#define SEALCORE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define SEALCORE_API __declspec(dllimport)
#define SEALCORE_CALL __stdcall
#else
#define SEALCORE_API
#define SEALCORE_CALL
#endif

/* ------------------------------------------------------------------------ */
/* Sign-info record                                                          */

#define SEALCORE_NAME_SIZE 21    /* UserName: up to 20 bytes and a zero byte */
#define SEALCORE_PIN_SIZE 21     /* PIN: up to 20 bytes and a zero byte */
#define SEALCORE_IMAGE_SIZE 12288
#define SEALCORE_CERT_SIZE 2048
#define SEALCORE_RECORD_SIZE 14400

/* One signer's sign info. The record holds no pointers, so its layout is the
 * same in 32-bit and 64-bit builds; it is part of the binary interface.
 * Callers zero a record before letting a function fill it, because the
 * extracting functions write only what the sample supplies. */
typedef struct SignInfoRecord {
  /* Signer's name in the user's narrow code set, zero-terminated. */
  char UserName[SEALCORE_NAME_SIZE];
  /* The sample's password, zero-terminated; stored byte for byte. */
  char PIN[SEALCORE_PIN_SIZE];
  /* Seal image file (a GIF); only the first ImageLength bytes count. */
  uint8_t Image[SEALCORE_IMAGE_SIZE];
  /* Certificate, not interpreted; only the first CertLength bytes count. */
  uint8_t Cert[SEALCORE_CERT_SIZE];
  /* Certificate type, not interpreted; 0 means "no certificate" to
   * QENExtractAllSignInfo. */
  int32_t CertType;
  /* Valid bytes in Image, 0 to 12288; 0 or below means no image. */
  int32_t ImageLength;
  /* Valid bytes in Cert, 0 to 2048; 0 or below means no certificate. */
  int32_t CertLength;
  /* Image size as the signer's tools recorded it; stored, never used. */
  int32_t ImageWidth;
  int32_t ImageHeight;
} SignInfoRecord;

#ifdef __cplusplus
static_assert(sizeof(SignInfoRecord) == SEALCORE_RECORD_SIZE, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, PIN) == 21, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, Image) == 42, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, Cert) == 12330, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, CertType) == 14380, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, ImageLength) == 14384, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, CertLength) == 14388, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, ImageWidth) == 14392, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, ImageHeight) == 14396, "SignInfoRecord layout");
#else
_Static_assert(sizeof(SignInfoRecord) == SEALCORE_RECORD_SIZE, "SignInfoRecord layout");
_Static_assert(offsetof(SignInfoRecord, CertType) == 14380, "SignInfoRecord layout");
_Static_assert(offsetof(SignInfoRecord, ImageHeight) == 14396, "SignInfoRecord layout");
#endif

/* ------------------------------------------------------------------------ */
/* Signature samples                                                         */

#define QEN_SIGN_OK 0
#define QEN_SIGN_BUFFER_TOO_SMALL (-1)
#define QEN_SIGN_INVALID_RECORD (-2)

/* QENCreateSIGN builds the bytes of a signature sample from |info|.
 *
 * |info|      the record to encode; read only.
 * |out|       receives the sample.
 * |outLength| in: the size of |out|; out: the sample's length.
 *
 * Returns QEN_SIGN_OK (0) when the sample was written.
 * Returns QEN_SIGN_BUFFER_TOO_SMALL (-1) when *outLength is smaller than the
 *   sample; nothing is written and *outLength is unchanged. The needed size
 *   is not reported: retry with a larger buffer (a full record needs less
 *   than 32 KiB).
 * Returns QEN_SIGN_INVALID_RECORD (-2) when |info| or |outLength| is null,
 *   ImageLength exceeds 12288 or CertLength exceeds 2048; nothing is written
 *   and *outLength is unchanged.
 * A UserName or PIN without a zero byte in its field is read up to its 20th
 * byte. */
SEALCORE_API int SEALCORE_CALL QENCreateSIGN(const SignInfoRecord* info, unsigned char* out,
                                             int* outLength);

/* QENExtractSignInfo reads the sign info of a sample into |info|.
 *
 * |data|   the complete content of a sample file; |length| bytes.
 * |info|   receives the sign info. Only what the sample supplies is written:
 *          the texts up to and including their zero byte, the first
 *          ImageLength image bytes, the first CertLength certificate bytes
 *          and the five integers. Zero the record first.
 *
 * Returns 1 when the sample was read. Returns 0, leaving |info| untouched,
 * when the bytes are not a readable sample: not a sample's cipher and zlib
 * layers, no XML element inside, a document over 1 MiB, a PIN over 20 bytes,
 * an image over 12288 bytes or a certificate over 2048 bytes once decoded.
 * A user name whose narrow form needs more than 20 bytes comes back empty. */
SEALCORE_API int SEALCORE_CALL QENExtractSignInfo(const unsigned char* data, int length,
                                                  SignInfoRecord* info);

/* ------------------------------------------------------------------------ */
/* Buffer cipher: SM4 (GB/T 32907-2016) in ECB mode, with every key and data  */
/* word read and written little-endian.                                      */

/* QENCodeBuffer enciphers |length| bytes of |in| into |out|.
 *
 * |key| must be a zero-terminated text of exactly 16 characters; its 16
 * bytes are the key. Every whole 16-byte block is enciphered on its own;
 * the last (length mod 16) bytes are copied unchanged, so |out| receives
 * exactly |length| bytes. |out| may be the same buffer as |in|.
 *
 * Returns 1 on success, 0 when the key is not 16 characters long (nothing
 * is written). */
SEALCORE_API int SEALCORE_CALL QENCodeBuffer(const unsigned char* in, unsigned char* out,
                                             size_t length, const char* key);

/* QENDecodeBuffer deciphers what QENCodeBuffer enciphered; arguments and
 * results as for QENCodeBuffer. */
SEALCORE_API int SEALCORE_CALL QENDecodeBuffer(const unsigned char* in, unsigned char* out,
                                               size_t length, const char* key);

/* ------------------------------------------------------------------------ */
/* Sample base64: RFC 4648 base64 with "*" for 62, "-" for 63 and "[" as     */
/* padding, without line breaks.                                             */

/* QENEncodeBinToBase64 encodes |dataLength| bytes of |data| as text.
 *
 * The text needs E = 4 * ceil(dataLength / 3) characters.
 * |textSize| 0:       nothing is encoded; returns E.
 * |textSize| < E:     returns 0; nothing is written.
 * otherwise:          writes the E characters, without a zero byte, and
 *                     returns E.
 * A negative |dataLength|, or a null |data| with a positive length, returns 0. */
SEALCORE_API int SEALCORE_CALL QENEncodeBinToBase64(const unsigned char* data, int dataLength,
                                                    char* text, int textSize);

/* QENDecodeBase64ToBin decodes |textLength| characters of |text|.
 *
 * The bound B = textLength - textLength / 4 is never exceeded.
 * |dataSize| 0:       nothing is decoded; returns B.
 * |dataSize| < B:     returns 0; nothing is written.
 * otherwise:          decodes into |data| and returns the number of bytes
 *                     written.
 * Decoding never fails: a character outside the alphabet counts as value 0,
 * the first "[" ends the text, and an incomplete last group without "[" is
 * dropped. A negative |textLength| returns 0. */
SEALCORE_API int SEALCORE_CALL QENDecodeBase64ToBin(const char* text, int textLength,
                                                    unsigned char* data, int dataSize);

/* ------------------------------------------------------------------------ */
/* zlib compression                                                          */

/* QENCompress compresses |sourceLength| bytes of |source| as one zlib stream
 * (RFC 1950) at level 9 into |dest|.
 *
 * |destLength| in: the size of |dest|; out: the size of the stream.
 * Returns zlib's result: 0 (Z_OK), -5 (Z_BUF_ERROR) when |dest| is too small,
 * -4 (Z_MEM_ERROR), -2 (Z_STREAM_ERROR) when |destLength| is null. */
SEALCORE_API int SEALCORE_CALL QENCompress(unsigned char* dest, uint32_t* destLength,
                                           const unsigned char* source, uint32_t sourceLength);

/* QENUncompress inflates the zlib stream of |sourceLength| bytes at |source|
 * into |dest|.
 *
 * |destLength| in: the size of |dest|; out: the number of bytes inflated.
 * Returns zlib's result: 0 (Z_OK), -5 (Z_BUF_ERROR) when |dest| is too small
 * or the stream is cut short, -3 (Z_DATA_ERROR) for damaged data,
 * -4 (Z_MEM_ERROR), -2 (Z_STREAM_ERROR) when |destLength| is null. */
SEALCORE_API int SEALCORE_CALL QENUncompress(unsigned char* dest, uint32_t* destLength,
                                             const unsigned char* source, uint32_t sourceLength);

#ifdef __cplusplus
}
#endif

#endif /* SEALCORE_H */
